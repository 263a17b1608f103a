"""183-byte golfer records for the pseudo-terminal runs, laid out as the
kiosk stores them: little-endian, blank-filled text, twenty score and
rating slot pairs with slot 1 the most recent."""
import struct


def record(password, last, first, card, games, date="07-04-1990", handicap=0.0,
           new_score=0, new_rating=0.0, total=None):
    slots = (list(games) + [(0, 0.0)] * 20)[:20]
    head = struct.pack("<8s10s18s12shchfhf", password.ljust(8).encode(), date.ljust(10).encode(),
                       last.ljust(18).encode(), first.ljust(12).encode(), card, b" ",
                       len(games) if total is None else total, handicap, new_score, new_rating)
    return head + b"".join(struct.pack("<hf", s, r) for s, r in slots)
