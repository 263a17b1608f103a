#!/usr/bin/env bash
# The Debian package as a kiosk PC gets it: built, checked by lintian, and
# installed with apt into a fresh minimal Debian root (debootstrap). There
# the files are in place, the programs run, the user pardesk and the club
# folder exist, and the installed kiosk, started on the demo club as the
# user pardesk in a pseudo-terminal, reaches the welcome screen, hands over
# to the installed banner and back, and holds the screen after F10. Booted
# under systemd in a container, the kiosk's service starts, upgrades
# restart it, and the web server's unit serves the board.
#
# Run as root from anywhere: bash tests/packaging/package_install.sh
# The minimal root is kept under /var/cache/pardesk-tests between runs.
# Exit status 77: the machine cannot make the root (the reason is printed).
set -euo pipefail
source_dir=$(readlink -f "$(dirname "$0")/../..")
started=$SECONDS
skip() { echo "SKIP: package install test: $*"; exit 77; }
fail() { echo "FAIL: package install test: $*" >&2; exit 1; }
trap 'echo "FAIL: package install test: line $LINENO: $BASH_COMMAND" >&2' ERR

[ "$(id -u)" = 0 ] || skip "making and entering a Debian root needs root"
for tool in debootstrap tmux dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (sh scripts/install-packages.sh build test)"
done

work=$(mktemp -d /var/tmp/pardesk-package.XXXXXX)
root=$work/root
export TMUX_TMPDIR=$work
session=package
cleanup() {
  tmux kill-server 2>/dev/null || true
  for mount in "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$mount" 2>/dev/null && umount -l "$mount"
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# The package, built as the README says (PARDESK_DEB: one built so already,
# by scripts/build-package.sh).
if [ -n "${PARDESK_DEB:-}" ]; then
  deb=$(readlink -f "$PARDESK_DEB")
else
  deb=$(sh "$source_dir/scripts/build-package.sh" "$work/build") || fail "the package could not be built"
fi
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian finds errors: $lintian_out"
echo "package: $deb built; lintian: no errors ($(echo "$lintian_out" | grep -c '^W:' || true) warnings) ($((SECONDS - started)) s)"

# A fresh minimal root of this machine's Debian, from the mirror apt uses.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "this machine does not name its Debian release"
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | grep -v security | head -1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb[[:space:]]\+\(http[^[:space:]]*\).*/\1/p' /etc/apt/sources.list 2>/dev/null | grep -v security | head -1)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
cache=/var/cache/pardesk-tests
image=$cache/$suite-minbase.tar
mkdir -p "$root"
if [ ! -s "$image" ]; then
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    skip "debootstrap could not make a $suite root from $mirror: $(tail -1 "$work/debootstrap.log")"
  mkdir -p "$cache"
  tar -C "$root" -cf "$image.tmp" . && mv "$image.tmp" "$image"
else
  tar -C "$root" -xf "$image"
fi
echo "package: fresh $suite root ready ($((SECONDS - started)) s)"
mount --bind /dev "$root/dev" 2>/dev/null || skip "this machine does not allow mounts (bind-mounting /dev into the root)"
mount --bind /dev/pts "$root/dev/pts"
mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

# apt installs the package and whatever it depends on.
cp "$deb" "$root/tmp/pardesk.deb"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || echo "note: apt-get update failed in the root; installing from its own lists"
# As an installer types it, on a terminal and with no DEBIAN_FRONTEND: a
# question would be asked there and the install would not end. The root
# has no udev, so the groups input and render are not there before.
in_root getent group input render >/dev/null && fail "the fresh root already has the groups input or render"
tmux -f /dev/null new-session -d -s apt -x 120 -y 40 \
  "chroot $root env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM=xterm sh -c 'apt install -y /tmp/pardesk.deb >/tmp/apt.log 2>&1 </dev/tty; echo \$? >/tmp/apt.status'; sleep 600"
for _ in $(seq 1 600); do
  [ -s "$root/tmp/apt.status" ] && break
  sleep 0.5
done
cat "$root/tmp/apt.log" >>"$work/apt.log" 2>/dev/null || true
[ -s "$root/tmp/apt.status" ] || fail "the install did not end in 5 minutes (a question?): $(tail -5 "$root/tmp/apt.log"; tmux capture-pane -p -t apt)"
tmux kill-session -t apt
[ "$(cat "$root/tmp/apt.status")" = 0 ] || fail "apt could not install the package: $(tail -5 "$work/apt.log")"
in_root dpkg -s console-common >/dev/null 2>&1 && fail "the install brought a second keymap mechanism (console-common)"
grep -q "runuser -u pardesk -- parsetup" "$work/apt.log" || fail "the installer was not told how to make the club's settings"
echo "package: installed with no question, on a root without udev ($((SECONDS - started)) s)"
# The kiosk user is in the groups of its devices, made where missing.
for group in lp video render input audio tty; do
  in_root id -nG pardesk | tr ' ' '\n' | grep -x "$group" >/dev/null || fail "the user pardesk is not in the group $group"
done

# The files are in place, as packed.
in_root dpkg --verify pardesk || fail "installed files differ from the package's"
for file in /usr/bin/pardesk /usr/bin/parshow /usr/bin/parsetup /usr/libexec/pardesk/pardesk-kiosk \
  /usr/share/man/man1/pardesk.1.gz /usr/share/man/man5/pardesk-club.5.gz /usr/share/doc/pardesk/copyright \
  /usr/share/doc/pardesk/changelog.gz /etc/default/pardesk; do
  [ -f "$root$file" ] || fail "$file is missing"
done
ls "$root"/{usr/,}lib/systemd/system/pardesk-kiosk.service >/dev/null 2>&1 || fail "the kiosk's unit is missing"
in_root dpkg-query -W -f='${Conffiles}' pardesk | grep /etc/default/pardesk >/dev/null || fail "/etc/default/pardesk is not a conffile"
# Every program runs: its libraries came with it.
version=$(sed -n '1s/^pardesk (\([^)]*\)).*/\1/p' "$source_dir/packaging/changelog")
for program in $(in_root dpkg -L pardesk | grep '^/usr/bin/'); do
  [ "$(in_root "$program" --version 2>&1)" = "${program##*/} $version" ] ||
    fail "$program --version: $(in_root "$program" --version 2>&1)"
done

# The user and the club folder.
IFS=: read -r _ _ uid _ _ home shell < <(in_root getent passwd pardesk) || fail "there is no user pardesk"
[ "$uid" -lt 1000 ] && [ "$home" = /var/lib/pardesk ] && [ "$shell" = /usr/sbin/nologin ] ||
  fail "pardesk is not a system user without a login: uid $uid, home $home, shell $shell"
owner() { in_root stat -c "${2:-%U}" "$1"; }
[ "$(owner /var/lib/pardesk/club '%U:%G %a')" = "pardesk:pardesk 750" ] ||
  fail "the club folder is $(owner /var/lib/pardesk/club '%U:%G %a')"
[ "$(owner /var/backups/pardesk)" = pardesk ] || fail "the backup folder does not belong to pardesk"
[ "$(owner /var/spool/pardesk)" = pardesk ] || fail "the spool folder does not belong to pardesk"

# The demo club, made as the installer is told to, and the kiosk on it.
in_root runuser -u pardesk -- parsetup --demo /var/lib/pardesk/club >/dev/null || fail "parsetup --demo as pardesk"
[ "$(owner /var/lib/pardesk/club/ITEM.003)" = pardesk ] || fail "the settings file does not belong to pardesk"
tmux -f /dev/null new-session -d -s "$session" -x 100 -y 30 \
  "chroot $root env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=xterm runuser -u pardesk -- sh -c 'set -a; . /etc/default/pardesk; PARDESK_SCREEN=text; exec /usr/libexec/pardesk/pardesk-kiosk'; sleep 600"
screen() { tmux capture-pane -p -t "$session"; }
wait_for() {
  for _ in $(seq 1 100); do
    screen | grep -F -- "$1" >/dev/null && return 0
    sleep 0.1
  done
  fail "the screen never showed: $1; it shows: $(screen)"
}
program() {  # the user id of the installed program that runs
  local pid
  for pid in $(pgrep -x "$1"); do
    [ "$(readlink "/proc/$pid/exe")" = "$root/usr/bin/$1" ] && stat -c %u "/proc/$pid" && return 0
  done
  return 1
}
wait_for "NON-REGISTERED Golfers, please press <1>"
[ "$(program pardesk)" = "$uid" ] || fail "the installed pardesk is not running as the user pardesk"
tmux send-keys -t "$session" Escape
wait_for "Press a key to continue"
program parshow >/dev/null || fail "Escape did not hand over to the installed parshow"
tmux send-keys -t "$session" -l q
wait_for "NON-REGISTERED Golfers, please press <1>"
program pardesk >/dev/null || fail "a key on the banner did not bring the installed pardesk back"
tmux send-keys -t "$session" F10
wait_for "PARDESK shut down: all data has been written to disk"
[ "$(owner /var/lib/pardesk/club/ITEM.001)" = pardesk ] || fail "the golfer file does not belong to pardesk"
tmux kill-server

# parsetup --check finds all the kiosk needs in the demo club.
in_root runuser -u pardesk -- parsetup --check /var/lib/pardesk/club >"$work/check.log" 2>&1 ||
  fail "parsetup --check on the demo club: $(cat "$work/check.log")"

# The kiosk's service under a real systemd: the root booted in a container
# whose tty1 is a pseudo-terminal here; the kiosk starts as pardesk, an
# upgrade while it runs restarts it on the new programs, and one after the
# F10 shutdown leaves it shut down.
booted=no
if [ -n "${PARDESK_NO_BOOT:-}" ]; then
  echo "SKIP: the kiosk's service under systemd: PARDESK_NO_BOOT is set"
elif ! command -v systemd-nspawn >/dev/null; then
  echo "SKIP: the kiosk's service under systemd: systemd-nspawn is not installed (systemd-container)"
else
  for mount in "$root/dev/pts" "$root/dev" "$root/proc"; do umount -l "$mount"; done
  in_root systemctl enable pardesk-kiosk.service >/dev/null 2>&1 || fail "systemctl enable pardesk-kiosk.service"
  # The next version of the package: this build under a higher version
  # (in /var/tmp: the booted system mounts its own /tmp).
  dpkg-deb -R "$deb" "$work/next"
  sed -i "s/^Version: .*/&+next/" "$work/next/DEBIAN/control"
  dpkg-deb -b "$work/next" "$root/var/tmp/pardesk-next.deb" >/dev/null
  # The unit hangs its console up before the kiosk starts: the pane stays.
  tmux -f /dev/null new-session -d -s "$session" -x 100 -y 30 "trap '' HUP; stty -echo; exec sleep 900"
  tmux set-option -t "$session" remain-on-exit on >/dev/null
  console=$(tmux display-message -p -t "$session" '#{pane_tty}')
  systemd-nspawn -q -D "$root" --register=no --keep-unit --bind="$console:/dev/tty1" --console=pipe -b \
    </dev/null >"$work/boot.log" 2>&1 &
  nspawn=$!
  leader=""
  for _ in $(seq 1 100); do
    leader=$(pgrep -P "$nspawn" | head -1) && [ -n "$leader" ] && break
    kill -0 "$nspawn" 2>/dev/null || break
    sleep 0.1
  done
  in_box() { nsenter -t "$leader" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
  if [ -z "$leader" ] || ! kill -0 "$nspawn" 2>/dev/null; then
    echo "SKIP: the kiosk's service under systemd: this machine cannot boot a container: $(tail -3 "$work/boot.log")"
  else
    booted=yes
    for _ in $(seq 1 600); do
      screen | grep -F "NON-REGISTERED Golfers, please press <1>" >/dev/null && break
      sleep 0.1
    done
    screen | grep -F "NON-REGISTERED Golfers, please press <1>" >/dev/null ||
      fail "the booted kiosk never showed the welcome screen: $(in_box systemctl status --no-pager pardesk-kiosk.service 2>&1 | tail -15)"
    main_pid() { in_box systemctl show -p MainPID --value pardesk-kiosk.service; }
    kiosk() {  # the pid of the kiosk's program in the container
      in_box sh -c 'for d in /proc/[0-9]*; do [ "$(cat "$d/comm" 2>/dev/null)" = pardesk ] && echo "${d#/proc/}"; done; true' | head -1
    }
    first=$(kiosk)
    [ -n "$first" ] && [ "$(in_box stat -c %U "/proc/$first")" = pardesk ] ||
      fail "the booted kiosk does not run as pardesk: $(in_box ps -ef 2>&1 | tail -5)"
    in_box systemd-analyze security --no-pager pardesk-kiosk.service | tail -1 | sed 's/^/security (running): /'
    in_box runuser -u pardesk -- parsetup --check /var/lib/pardesk/club >/dev/null ||
      echo "note: parsetup --check in the container: $(in_box runuser -u pardesk -- parsetup --check /var/lib/pardesk/club | grep FAIL)"
    in_box journalctl -b -u pardesk-kiosk.service --no-pager | grep "parsetup\|club folder" >/dev/null ||
      fail "the service's check did not reach the journal: $(in_box journalctl -b -u pardesk-kiosk.service --no-pager | tail)"
    echo "package: the kiosk's service started by systemd in a container ($((SECONDS - started)) s)"

    in_box apt-get install -y -qq /var/tmp/pardesk-next.deb >>"$work/apt.log" 2>&1 || fail "the upgrade failed: $(tail -5 "$work/apt.log")"
    second=""
    for _ in $(seq 1 100); do
      second=$(kiosk)
      [ -n "$second" ] && [ "$second" != "$first" ] && screen | grep -F "NON-REGISTERED Golfers" >/dev/null && break
      sleep 0.1
    done
    [ -n "$second" ] && [ "$second" != "$first" ] || fail "the upgrade did not restart the running kiosk"
    case $(in_box readlink "/proc/$second/exe") in *deleted*) fail "the restarted kiosk runs the old, deleted program" ;; esac
    tmux send-keys -t "$session" F10
    wait_for "Please  TURN  OFF  Your  Computer  Now !"
    held=$(main_pid)
    in_box apt-get install -y -qq --reinstall /var/tmp/pardesk-next.deb >>"$work/apt.log" 2>&1 || fail "the reinstall failed"
    sleep 1
    [ "$(main_pid)" = "$held" ] && screen | grep -F "TURN  OFF" >/dev/null || fail "an upgrade after the F10 shutdown started the kiosk again"
    echo "package: an upgrade restarts a running kiosk and leaves a shut-down one ($((SECONDS - started)) s)"

    # The web server's unit under the same restrictions, on a free port of
    # the loopback address (the container shares this machine's network):
    # it serves the demo club's board as pardesk, and writes nothing.
    mkdir -p "$root/etc/systemd/system/pardesk-web.service.d"
    printf '[Service]\nEnvironment=PARDESK_WEB_OPTIONS="--listen 127.0.0.1:0"\n' \
      >"$root/etc/systemd/system/pardesk-web.service.d/test.conf"
    club_before=$(cd "$root/var/lib/pardesk/club" && ls -l --time-style=+%s.%N && cat ITEM.* | md5sum)
    in_box systemctl daemon-reload
    in_box systemctl start pardesk-web.service || fail "the web server's unit did not start: $(in_box journalctl -b -u pardesk-web.service --no-pager | tail -5)"
    web=""
    for _ in $(seq 1 100); do
      web=$(in_box journalctl -b -u pardesk-web.service --no-pager -o cat | sed -n 's#.*serving .* on \(http://127\.0\.0\.1:[0-9]*/\)$#\1#p' | tail -1)
      [ -n "$web" ] && break
      sleep 0.1
    done
    [ -n "$web" ] || fail "the web server never said where it listens: $(in_box journalctl -b -u pardesk-web.service --no-pager | tail -5)"
    curl -s --max-time 10 "$web" >"$work/board.html" || fail "the web server in the container did not answer at $web"
    grep -F "Heron Creek Golf Club" "$work/board.html" >/dev/null || fail "the board does not show the demo club: $(head -c 300 "$work/board.html")"
    web_pid=$(in_box systemctl show -p MainPID --value pardesk-web.service)
    [ "$(in_box stat -c %U "/proc/$web_pid")" = pardesk ] || fail "the web server does not run as pardesk"
    in_box systemd-analyze security --no-pager pardesk-web.service | tail -1 | sed 's/^/security (running): /'
    in_box systemctl stop pardesk-web.service
    [ "$(cd "$root/var/lib/pardesk/club" && ls -l --time-style=+%s.%N && cat ITEM.* | md5sum)" = "$club_before" ] ||
      fail "the web server changed the club folder"
    echo "package: the web server's unit serves the board under systemd ($((SECONDS - started)) s)"
    in_box systemctl poweroff >/dev/null 2>&1 || true
  fi
  for _ in $(seq 1 100); do kill -0 "$nspawn" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$nspawn" 2>/dev/null || true
  wait "$nspawn" 2>/dev/null || true
  tmux kill-server 2>/dev/null || true
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t proc proc "$root/proc"
fi

# Removing the package keeps the club's data.
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq pardesk >>"$work/apt.log" 2>&1 || fail "apt could not remove the package"
[ ! -e "$root/usr/bin/pardesk" ] || fail "pardesk is still installed after its removal"
[ -f "$root/var/lib/pardesk/club/ITEM.003" ] || fail "removing the package removed the club's settings"

echo "ok: package installed, run and removed in a fresh $suite root ($((SECONDS - started)) s)"
[ "$booted" = yes ] || echo "note: the service under systemd was skipped (see above)"
echo "package: 1 passed, 0 failed"
