// parweb's pages as HTML and JSON, its style sheet and its one script.
// Every text from the club folder is escaped here; pages carry no inline
// script or style, so the content security policy can forbid both.
#pragma once

#include <string>
#include <string_view>

#include "tools/parweb/club_view.h"

namespace parweb {

// The board: a page of golfers, the search box and the links between pages.
std::string boardHtml(const ClubView& club, const BoardPage& page, std::string_view search);
// The clubhouse screen: a page of golfers in large type that moves on to
// the next page by itself (a refresh, no script) every seconds.
std::string screenHtml(const ClubView& club, const BoardPage& page, int seconds);
// The sign-in form, with a message after a refused attempt (may be empty).
std::string signInHtml(const ClubView& club, std::string_view message, bool boardShown);
// The golfer's own page; print gives the page as it prints.
std::string ownPageHtml(const ClubView& club, const Golfer& golfer, bool print);
// A short page for a refusal or a missing page.
std::string messageHtml(std::string_view title, std::string_view text);
// The handicap history as an SVG picture drawn here.
std::string historyChartSvg(const Standing& standing);

std::string boardJson(const ClubView& club, const BoardPage& page);
std::string ownJson(const ClubView& club, const Golfer& golfer);

std::string_view styleSheet();
std::string_view printScript();

}  // namespace parweb
