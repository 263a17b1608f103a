/*
 * Builds the HTML pages and JSON answers as strings from a ClubView and the golfers or standing
 * picked from it, keeping no state between calls. Each page function starts with head, which
 * leaves the body open, then appends its sections and closes the tags itself. The board and the
 * clubhouse screen share boardHead and boardRows, while the own page and its JSON each work out
 * one Standing and take the history and score lines from it. club.worldRules selects columns,
 * wording and JSON keys throughout, so a header helper and its row helper must test the same
 * condition.
 */
#include "tools/parweb/pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/parweb/web_text.h"

namespace parweb {

namespace {

// Only the title is escaped here. bodyClass and extraHead go in as they are, so callers pass fixed
// text or markup they built themselves. The body class is what the style sheet uses to tell the
// pages apart, such as "screen" or "own print". The caller must still write the closing body and
// html tags.
std::string head(std::string_view title, std::string_view bodyClass, std::string_view extraHead = "") {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"same-origin\">\n<title>";
  html += htmlEscape(title);
  html += "</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n";
  html += extraHead;
  html += "</head>\n<body class=\"";
  html += bodyClass;
  html += "\">\n";
  return html;
}

std::string clubHeader(const ClubView& club) {
  // A club without a name still gets a heading, and the second line is left out altogether when
  // empty rather than leaving an empty paragraph.
  std::string html =
      "<header>\n<h1>" + htmlEscape(club.clubName.empty() ? "Handicap board" : club.clubName) + "</h1>\n";
  if (!club.clubLine2.empty()) html += "<p class=\"line2\">" + htmlEscape(club.clubLine2) + "</p>\n";
  html += "</header>\n";
  return html;
}

// Returns raw text, "Last, First" or the last name alone without a dangling comma. Callers escape
// it when they put it into a page.
std::string displayName(const Golfer& g) {
  if (g.firstName.empty()) return g.lastName;
  return g.lastName + ", " + g.firstName;
}

// Builds the address of one board page and carries the search along, so that paging stays within
// the matches. A search for O'Neil on page 2 from "/" gives "/?q=O%27Neil&page=2". The result
// holds a bare "&", so it needs htmlEscape before it goes into an attribute.
std::string boardLink(std::string_view base, std::string_view search, int page) {
  std::string link(base);
  link += "?";
  if (!search.empty()) {
    link += "q=";
    // The loop reads bytes as unsigned so that a byte above 127 formats as two hex digits and not
    // as a sign-extended number. A UTF-8 letter becomes one escape for each byte: é gives %C3%A9.
    for (unsigned char c : search) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        link += static_cast<char>(c);
      } else {
        // Room for the percent sign, two hex digits and the terminating zero.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(c));
        link += escaped;
      }
    }
    link += "&";
  }
  link += "page=" + std::to_string(page);
  return link;
}

// Formats with a fixed number of decimals: 12.3 with two gives "12.30". JSON has no notation for
// infinity or NaN, so those become the bare word null, which ownJson relies on for its history
// array.
std::string number(double value, int decimals) {
  if (!std::isfinite(value)) return "null";
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A course handicap as golfers write it: a plus handicap with "+".
std::string strokesText(int strokes) { return strokes < 0 ? "+" + std::to_string(-strokes) : std::to_string(strokes); }

// The course handicap column appears only under world rules with at least one tee. boardRows
// repeats this test for its cells, and the two must change together or the columns shift against
// their headings.
std::string boardHead(const ClubView& club) {
  std::string head = "<thead><tr><th scope=\"col\">Name</th><th scope=\"col\" class=\"num\">";
  head += club.worldRules ? "Index" : "Handicap";
  head += "</th>";
  if (club.worldRules && !club.tees.empty()) head += "<th scope=\"col\">Course handicap</th>";
  head += "<th scope=\"col\" class=\"num scores-column\">Scores</th></tr></thead>\n";
  return head;
}

// Today's rules: the course handicap from each tee, "WHITE 14 YELLOW 12".
std::string teesText(const ClubView& club, const Golfer& golfer) {
  std::string text;
  for (const auto& [tee, handicap] : courseHandicapsOf(club, golfer)) {
    // strokesText turns the sign round for display, so a stored -2 reads "+2" while 14 stays "14".
    // The trailing space lets the line break between tees, since the style sheet forbids breaks
    // inside one.
    text += "<span class=\"tee\">" + htmlEscape(tee) + " <b>" + strokesText(handicap) + "</b></span> ";
  }
  // A golfer with no course handicaps gets a dash, so the cell is still there and the row keeps
  // its width in columns.
  return text.empty() ? "\u2013" : text;
}

std::string boardRows(const ClubView& club, const BoardPage& page) {
  std::string rows;
  // A rough size for each row that saves repeated reallocation; longer rows still work.
  rows.reserve(page.golfers.size() * 120);
  // The page holds pointers, so the golfers they point to must stay alive until the rows are
  // built.
  for (const Golfer* g : page.golfers) {
    rows += "<tr><td>";
    rows += htmlEscape(displayName(*g));
    rows += "</td><td class=\"num\">";
    // The handicap text goes in without escaping, unlike the name, so handicapText has to return
    // text that is ready for HTML.
    rows += handicapText(club, *g);
    // This closes the handicap cell and opens the tees cell without closing it. The next line's
    // closing tag then ends whichever cell is open, so the two lines depend on each other.
    if (club.worldRules && !club.tees.empty()) rows += "</td><td class=\"tees\">" + teesText(club, *g);
    rows += "</td><td class=\"num scores-column\">";
    rows += std::to_string(g->totalScores);
    rows += "</td></tr>\n";
  }
  return rows;
}

}  // namespace

// An empty search means the whole board. It changes the wording of the count and is left out of
// the page links.
std::string boardHtml(const ClubView& club, const BoardPage& page, std::string_view search) {
  std::string html = head("Handicap board \u2013 " + club.clubName, "board");
  html += clubHeader(club);
  html +=
      "<main>\n<form class=\"search\" method=\"get\" action=\"/\" role=\"search\">\n"
      "<label for=\"q\">Find a golfer by last name</label>\n"
      "<input id=\"q\" name=\"q\" type=\"search\" maxlength=\"40\" autocomplete=\"off\" value=\"";
  // The search text comes back inside a quoted attribute, so a quote typed by the visitor must be
  // escaped or it would end the value early.
  html += htmlEscape(search);
  html += "\">\n<button type=\"submit\">Search</button>\n</form>\n";
  // The visitor sees a fixed sentence only; the text in club.problem is not put on the page.
  if (!club.problem.empty()) html += "<p class=\"problem\">The board cannot be read just now.</p>\n";
  html += "<p class=\"count\">";
  html += std::to_string(page.matches);
  html += page.matches == 1 ? " golfer" : " golfers";
  if (!search.empty()) html += " found";
  if (page.pages > 1) html += " \u00b7 page " + std::to_string(page.page) + " of " + std::to_string(page.pages);
  html += "</p>\n";
  // Without golfers the table is dropped with its headings, and the count line above is what tells
  // the visitor that nothing matched.
  if (!page.golfers.empty()) {
    html += "<table class=\"golfers\">\n" + boardHead(club) + "<tbody>\n";
    html += boardRows(club, page);
    html += "</tbody>\n</table>\n";
  }
  if (page.pages > 1) {
    html += "<nav class=\"pages\">";
    // Pages count from 1, so the first page has no previous link and the last has no next link. On
    // page 2 of 3 both appear, leading to pages 1 and 3.
    if (page.page > 1)
      html += "<a rel=\"prev\" href=\"" + htmlEscape(boardLink("/", search, page.page - 1)) + "\">\u2190 Previous</a>";
    if (page.page < page.pages)
      html += "<a rel=\"next\" href=\"" + htmlEscape(boardLink("/", search, page.page + 1)) + "\">Next \u2192</a>";
    html += "</nav>\n";
  }
  html +=
      "</main>\n<footer><a href=\"/signin\">Sign in to see your own record</a> \u00b7 "
      "<a href=\"/screen\">Clubhouse screen</a></footer>\n</body>\n</html>\n";
  return html;
}

std::string screenHtml(const ClubView& club, const BoardPage& page, int seconds) {
  // The screen goes round in a circle: with three pages it shows 1, 2, 3 and then 1 again. A
  // single page names itself as the next, so it is still fetched anew and picks up changes. A page
  // number beyond the last also leads back to 1.
  const int next = page.page < page.pages ? page.page + 1 : 1;
  std::string refresh = "<meta http-equiv=\"refresh\" content=\"" + std::to_string(seconds) +
                        "; url=/screen?page=" + std::to_string(next) + "\">\n";
  // The refresh tag is handed over as extra head markup. It is made of fixed text and two
  // integers, so it needs no escaping.
  std::string html = head("Handicap board \u2013 " + club.clubName, "screen", refresh);
  html += clubHeader(club);
  html += "<main>\n<table class=\"golfers\">\n" + boardHead(club) + "<tbody>\n";
  html += boardRows(club, page);
  html += "</tbody>\n</table>\n</main>\n<footer>Page " + std::to_string(page.page) + " of " +
          std::to_string(page.pages) + " \u00b7 " + std::to_string(page.matches) +
          " golfers</footer>\n</body>\n</html>\n";
  return html;
}

// An empty message leaves out the alert paragraph, as on a first visit. The card number and
// password are never filled in again after a refused attempt.
std::string signInHtml(const ClubView& club, std::string_view message, bool boardShown) {
  std::string html = head("Sign in \u2013 " + club.clubName, "signin");
  html += clubHeader(club);
  html += "<main>\n<h2>Your own record</h2>\n";
  if (!message.empty()) html += "<p class=\"problem\" role=\"alert\">" + htmlEscape(message) + "</p>\n";
  html +=
      "<form method=\"post\" action=\"/signin\">\n"
      "<label for=\"card\">Card number</label>\n"
      "<input id=\"card\" name=\"card\" inputmode=\"numeric\" pattern=\"[0-9]*\" maxlength=\"5\" "
      "autocomplete=\"username\" required>\n"
      "<label for=\"password\">Password</label>\n"
      "<input id=\"password\" name=\"password\" type=\"password\" maxlength=\"8\" "
      "autocomplete=\"current-password\" required>\n"
      "<button type=\"submit\">Sign in</button>\n</form>\n"
      "<p class=\"hint\">The password is the one you use at the kiosk.</p>\n</main>\n";
  // The link to the board is offered only when the caller says the board is shown, so the page
  // does not lead to something the visitor cannot open.
  if (boardShown) html += "<footer><a href=\"/\">The handicap board</a></footer>\n";
  html += "</body>\n</html>\n";
  return html;
}

// Scales the history into a fixed drawing area and emits grid, line and dots, in that order. The
// result is a fragment that ownPageHtml places in a section, and with too little history it is a
// hint paragraph instead of a picture.
std::string historyChartSvg(const Standing& standing) {
  const std::vector<float>& points = standing.history;
  // A line needs two points. With one, spanX below would be 0 and the x positions would come from
  // 0 divided by 0. The hint's wording depends on whether the history moves by day or by score.
  if (points.size() < 2) {
    return standing.historyByDay
               ? "<p class=\"hint\">The chart starts when the scores of a second day have revised the index.</p>\n"
               : "<p class=\"hint\">The chart starts with the second score.</p>\n";
  }
  // The width and height must match the viewBox written out below. The margins leave room for the
  // axis numbers on the left and the "older" and "latest" labels at the bottom, so the plot is 544
  // wide and 176 high.
  constexpr double width = 600, height = 220, left = 44, right = 12, top = 14, bottom = 30;
  double low = points.front(), high = points.front();
  for (float p : points) {
    if (!std::isfinite(p)) continue;
    low = std::min<double>(low, p);
    high = std::max<double>(high, p);
  }
  // Rounding outwards and adding one gives whole-number limits with air around the line. It also
  // keeps high above low, so y never divides by zero: a flat history of 15.0 runs from 14 to 16.
  low = std::floor(low) - 1;
  high = std::ceil(high) + 1;
  const double spanX = static_cast<double>(points.size() - 1);
  // Points are spaced evenly by position, not by date. With five points each step is 544 / 4 =
  // 136, so the second sits at 44 + 136 = 180 and the last at 588.
  auto x = [&](std::size_t i) { return left + (width - left - right) * static_cast<double>(i) / spanX; };
  // SVG counts y downwards, so the distance is measured from high. With limits 11 and 19, the
  // value 19 lands at 14, 15 at 102 and 11 at 190.
  auto y = [&](double v) { return top + (height - top - bottom) * (high - v) / (high - low); };
  std::string svg =
      "<svg class=\"chart\" viewBox=\"0 0 600 220\" role=\"img\" aria-labelledby=\"chart-title\" "
      "xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"chart-title\">" +
      (standing.historyByDay
           ? "Handicap Index after each of the last " + std::to_string(points.size()) + " days of play"
           : "Handicap after each of the last " + std::to_string(points.size()) + " scores") +
      ", oldest on the left</title>\n";
  // Grid lines with their values, about four of them.
  const double step = std::max(1.0, std::ceil((high - low) / 4));
  // For values from 12.3 to 17.4 the limits are 11 and 19 and the step is ceil(8 / 4) = 2, giving
  // lines at 11, 13, 15, 17 and 19. The step is a whole number of at least 1, so the loop ends and
  // the labels need no decimals.
  for (double v = std::ceil(low); v <= high; v += step) {
    svg += "<line x1=\"" + number(left, 1) + "\" x2=\"" + number(width - right, 1) + "\" y1=\"" + number(y(v), 1) +
           "\" y2=\"" + number(y(v), 1) + "\" class=\"grid\"/>\n";
    // The number ends 6 units left of the plot, because the axis class anchors text at its end.
    // The extra 4 units downwards centre it roughly on its grid line, since y sets the baseline of
    // the text.
    svg += "<text x=\"" + number(left - 6, 1) + "\" y=\"" + number(y(v) + 4, 1) + "\" class=\"axis\">" + number(v, 0) +
           "</text>\n";
  }
  svg += "<polyline class=\"line\" points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    // A value that is not finite is drawn on the bottom edge. Passing it on would make number
    // write "null" among the coordinates, and skipping it would leave the line with fewer points
    // than the history.
    const double v = std::isfinite(points[i]) ? points[i] : low;
    svg += number(x(i), 1) + "," + number(y(v), 1) + " ";
  }
  svg += "\"/>\n";
  // SVG paints in document order, so the dots come after the line to lie on top of it. They use
  // the same substitute value as the line, so that each dot stays on it.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double v = std::isfinite(points[i]) ? points[i] : low;
    svg += "<circle class=\"dot\" r=\"3.5\" cx=\"" + number(x(i), 1) + "\" cy=\"" + number(y(v), 1) + "\"/>\n";
  }
  // The start class overrides the usual end anchoring, so "older" grows rightwards from the left
  // edge while "latest" ends at the right edge.
  svg += "<text x=\"" + number(left, 1) + "\" y=\"214\" class=\"axis start\">older</text>\n";
  svg += "<text x=\"" + number(width - right, 1) + "\" y=\"214\" class=\"axis end\">latest</text>\n</svg>\n";
  return svg;
}

// The table of the scores with what they count for.
std::string scoresTable(const ClubView& club, const Standing& standing) {
  std::string html;
  // Date and slope exist only in the world layout. Headings and cells test the same flag and must
  // stay in step.
  const bool world = club.worldRules;
  html += "<table class=\"scores\">\n<thead><tr><th scope=\"col\" class=\"num\">#</th>";
  if (world) html += "<th scope=\"col\">Date</th>";
  html += "<th scope=\"col\" class=\"num\">Score</th><th scope=\"col\" class=\"num\">Rating</th>";
  if (world) html += "<th scope=\"col\" class=\"num slope-column\">Slope</th>";
  html +=
      "<th scope=\"col\" "
      "class=\"num\"><abbr title=\"Differential\">Diff.</abbr></th><th scope=\"col\"><abbr title=\"Counts for "
      "the handicap\">\u2713</abbr></th></tr></thead>\n<tbody>\n";
  for (const ScoreLine& line : standing.lines) {
    html += line.counting ? "<tr class=\"counting\">" : "<tr>";
    html += "<td class=\"num\">" + std::to_string(line.slot) + "</td>";
    if (world) html += "<td>" + htmlEscape(line.date) + "</td>";
    // The rating and differential texts go in unescaped, while the date is escaped. Whatever fills
    // ratingText and differentialText must therefore keep them free of markup.
    html += "<td class=\"num\">" + std::to_string(line.score) + "</td><td class=\"num\">" + line.ratingText + "</td>";
    if (world) html += "<td class=\"num slope-column\">" + std::to_string(line.slope) + "</td>";
    html +=
        "<td class=\"num\">" + line.differentialText + "</td><td>" + (line.counting ? "\u2713" : "") + "</td></tr>\n";
  }
  // Both branches begin by closing the table, so a new branch must do that too. The explanation
  // under the table has to follow the rules in force, as the same columns mean different things.
  if (world) {
    html +=
        "</tbody>\n</table>\n<p class=\"hint\">#1 is the most recent score. The differential is "
        "(113 \u00f7 slope) \u00d7 (score \u2212 rating \u2212 the day's adjustment), less any reduction for "
        "an exceptional score. \u2713 marks the differentials that make the Handicap Index.</p>\n";
  } else {
    html +=
        "</tbody>\n</table>\n<p class=\"hint\">#1 is the most recent score; the rating is the course rating "
        "it was played to, the differential the score less the rating. \u2713 marks the differentials that count: "
        "the handicap is 96% of the average of the lowest ten (of all of them while there are fewer than ten), "
        "at most 40.</p>\n";
  }
  return html;
}

// The standing is worked out once, so the figures, the chart and the table on the page agree with
// each other. print adds a body class and a Back link; the style sheet does the rest, and nothing
// here opens the print dialog.
std::string ownPageHtml(const ClubView& club, const Golfer& golfer, bool print) {
  const Standing standing = standingOf(club, golfer);
  std::string html = head(displayName(golfer) + " \u2013 " + club.clubName, print ? "own print" : "own");
  html += clubHeader(club);
  html += "<main>\n<h2>" + htmlEscape(displayName(golfer)) + "</h2>\n<dl class=\"facts\">\n";
  html += "<div><dt>" + standing.indexLabel + "</dt><dd class=\"big\">" + standing.indexText + "</dd></div>\n";
  for (const auto& [tee, handicap] : standing.courseHandicaps) {
    html += "<div><dt>Course handicap, " + htmlEscape(tee) + "</dt><dd>" + strokesText(handicap) + "</dd></div>\n";
  }
  html += "<div><dt>Scores to date</dt><dd>" + std::to_string(golfer.totalScores) + "</dd></div>\n";
  html += "<div><dt>Card number</dt><dd>" + std::to_string(golfer.card) + "</dd></div>\n";
  html += "<div><dt>Registered</dt><dd>" + htmlEscape(golfer.startDate) + "</dd></div>\n</dl>\n";
  // The script finds this link by its id and prints at once. Where scripts do not run, the link
  // leads to the print layout instead, so both the id and the address are needed.
  html += "<nav class=\"actions\"><a class=\"button\" id=\"print\" href=\"/me?print=1\">Print</a>";
  if (print) html += "<a class=\"button\" href=\"/me\">Back</a>";
  // Signing out is a form that posts rather than a link, so merely fetching an address does not
  // end the session.
  html += "<form method=\"post\" action=\"/signout\"><button type=\"submit\">Sign out</button></form></nav>\n";
  html += "<section>\n<h3>Handicap history</h3>\n" + historyChartSvg(standing) + "</section>\n";
  html += "<section>\n<h3>The last " + std::to_string(standing.lines.size()) + " scores</h3>\n";
  // With no lines the table is skipped, since its headings and explanation would describe nothing.
  html += standing.lines.empty() ? "<p class=\"hint\">No scores yet.</p>\n" : scoresTable(club, standing);
  // The script stands at the end of the body because it looks up the print link as soon as it
  // runs, and the link must already exist by then.
  html += "</section>\n</main>\n<script src=\"/print.js\"></script>\n</body>\n</html>\n";
  return html;
}

// Takes no ClubView, so it can be used even when no club data is at hand. Both texts are escaped
// here and must be passed in raw, or they would be escaped twice.
std::string messageHtml(std::string_view title, std::string_view text) {
  std::string html = head(title, "message");
  html += "<main>\n<h1>" + htmlEscape(title) + "</h1>\n<p>" + htmlEscape(text) +
          "</p>\n<p><a href=\"/\">Home</a></p>\n"
          "</main>\n</body>\n</html>\n";
  return html;
}

// Keeps the order given and returns "[]" for an empty list. A plus handicap stays a negative
// number here, so -2 is written as -2 and not as the "+2" shown on the pages.
std::string courseHandicapsJson(const std::vector<std::pair<std::string, int>>& handicaps) {
  std::string json = "[";
  for (std::size_t i = 0; i < handicaps.size(); ++i) {
    if (i > 0) json += ",";
    json += "{\"tee\":" + jsonString(handicaps[i].first) +
            ",\"courseHandicap\":" + std::to_string(handicaps[i].second) + "}";
  }
  return json + "]";
}

// The "rules" value tells a reader which keys to expect: "world" golfers have "index" and
// "courseHandicaps", "classic" ones have "handicap".
std::string boardJson(const ClubView& club, const BoardPage& page) {
  std::string json = "{\"club\":" + jsonString(club.clubName) + ",\"line2\":" + jsonString(club.clubLine2) +
                     ",\"rules\":" + (club.worldRules ? "\"world\"" : "\"classic\"") +
                     ",\"matches\":" + std::to_string(page.matches) + ",\"page\":" + std::to_string(page.page) +
                     ",\"pages\":" + std::to_string(page.pages) + ",\"golfers\":[";
  bool first = true;
  for (const Golfer* g : page.golfers) {
    if (!first) json += ",";
    first = false;
    // handicapJson is inserted without quotes, so it must return a complete JSON value by itself.
    json += "{\"lastName\":" + jsonString(g->lastName) + ",\"firstName\":" + jsonString(g->firstName) +
            (club.worldRules ? ",\"index\":" : ",\"handicap\":") + handicapJson(club, *g) +
            (club.worldRules ? ",\"courseHandicaps\":" + courseHandicapsJson(courseHandicapsOf(club, *g)) : "") +
            ",\"scores\":" + std::to_string(g->totalScores) + "}";
  }
  json += "]}\n";
  return json;
}

// Uses the same standing calculation as the own page, so both describe the same scores, but gives
// the values in a form for programs.
std::string ownJson(const ClubView& club, const Golfer& golfer) {
  const Standing standing = standingOf(club, golfer);
  std::string json = "{\"card\":" + std::to_string(golfer.card) + ",\"lastName\":" + jsonString(golfer.lastName) +
                     ",\"firstName\":" + jsonString(golfer.firstName) +
                     ",\"registered\":" + jsonString(golfer.startDate) +
                     ",\"rules\":" + (club.worldRules ? "\"world\",\"index\":" : "\"classic\",\"handicap\":") +
                     handicapJson(club, golfer) +
                     (club.worldRules ? ",\"courseHandicaps\":" + courseHandicapsJson(standing.courseHandicaps) : "") +
                     ",\"totalScores\":" + std::to_string(golfer.totalScores) + ",\"scores\":[";
  for (std::size_t i = 0; i < standing.lines.size(); ++i) {
    const ScoreLine& line = standing.lines[i];
    if (i > 0) json += ",";
    json += "{\"slot\":" + std::to_string(line.slot);
    if (club.worldRules) json += ",\"date\":" + jsonString(line.date) + ",\"slope\":" + std::to_string(line.slope);
    // The types differ with the rules. Under world rules the rating is a quoted string and the
    // differential is differentialText placed unquoted, so that text must be a valid JSON number
    // or other value. Under classic rules the rating is a number with one decimal and the
    // differential goes through to_string.
    json += ",\"score\":" + std::to_string(line.score) +
            ",\"rating\":" + (club.worldRules ? jsonString(line.ratingText) : number(line.rating, 1)) +
            ",\"differential\":" + (club.worldRules ? line.differentialText : std::to_string(line.differential)) +
            ",\"counting\":" + (line.counting ? "true" : "false") + "}";
  }
  json += "],\"history\":[";
  for (std::size_t i = 0; i < standing.history.size(); ++i) {
    if (i > 0) json += ",";
    // Entries that are not finite become null and keep their place, so the array is as long as the
    // history.
    json += number(standing.history[i], 2);
  }
  json += "]}\n";
  return json;
}

// Returns a view of static text, valid for the whole run. The selectors rely on class names
// written by the functions above, so a rename must be made in both places. On narrow screens the
// slope column is hidden, and the scores column too, but only where a table has tees cells. The
// raw string ends at its closing css delimiter, which must not occur in the text.
std::string_view styleSheet() {
  return R"css(:root { color-scheme: light; --ink: #1b2a1f; --green: #1f6b3a; --pale: #eef5ef; --line: #c9d8cc; }
* { box-sizing: border-box; }
html { font-size: 112.5%; }
body { margin: 0; font-family: "DejaVu Sans", system-ui, sans-serif; color: var(--ink); background: #fff; line-height: 1.45; }
header { background: var(--green); color: #fff; padding: 0.8rem 1rem; }
header > * { max-width: 44rem; margin-left: auto; margin-right: auto; }
header h1 { margin: 0; font-size: 1.5rem; }
header .line2 { margin: 0.2rem 0 0; opacity: 0.9; }
main { max-width: 46rem; margin: 0 auto; padding: 0.8rem 1rem 1.5rem; }
footer { max-width: 46rem; margin: 0 auto; padding: 0 1rem 1.5rem; }
a { color: var(--green); }
table { width: 100%; border-collapse: collapse; }
th, td { text-align: left; padding: 0.45rem 0.4rem; border-bottom: 1px solid var(--line); }
th { font-size: 0.85rem; text-transform: uppercase; letter-spacing: 0.03em; color: #4a5d4f; }
.num { text-align: right; font-variant-numeric: tabular-nums; }
tbody tr:nth-child(even) { background: var(--pale); }
form.search { display: flex; flex-wrap: wrap; gap: 0.5rem; align-items: center; margin: 0.4rem 0 0.8rem; }
form.search label { flex-basis: 100%; font-weight: bold; }
input { font: inherit; padding: 0.5rem 0.6rem; border: 2px solid var(--line); border-radius: 0.4rem; min-width: 0; }
form.search input { flex: 1 1 12rem; }
button, .button { font: inherit; padding: 0.5rem 1rem; border: 0; border-radius: 0.4rem; background: var(--green);
  color: #fff; text-decoration: none; cursor: pointer; display: inline-block; }
.count, .hint { color: #4a5d4f; }
.problem { background: #fde8e6; color: #8a1c12; padding: 0.6rem 0.8rem; border-radius: 0.4rem; }
nav.pages { display: flex; justify-content: space-between; margin-top: 1rem; }
.signin form { display: grid; gap: 0.4rem; max-width: 22rem; }
.signin form button { margin-top: 0.6rem; }
dl.facts { display: grid; grid-template-columns: repeat(auto-fit, minmax(7.5rem, 1fr)); gap: 0.6rem; margin: 0 0 1rem; }
dl.facts div { background: var(--pale); border-radius: 0.4rem; padding: 0.5rem 0.7rem; }
dt { font-size: 0.85rem; color: #4a5d4f; }
dd { margin: 0; font-size: 1.2rem; font-weight: bold; }
dd.big { font-size: 2rem; }
nav.actions { display: flex; gap: 0.6rem; flex-wrap: wrap; align-items: center; }
nav.actions form { margin: 0; }
tr.counting td { font-weight: bold; }
td.tees .tee { display: inline-block; white-space: nowrap; margin-right: 0.6em; font-size: 0.9em; }
abbr { text-decoration: none; }
svg.chart { width: 100%; height: auto; max-width: 600px; }
svg .grid { stroke: var(--line); stroke-width: 1; }
svg .line { fill: none; stroke: var(--green); stroke-width: 2.5; }
svg .dot { fill: var(--green); }
svg .axis { font-size: 12px; fill: #4a5d4f; text-anchor: end; }
svg .axis.start { text-anchor: start; }
.screen { background: #0f2a18; color: #fff; min-height: 100vh; }
.screen header { background: transparent; text-align: center; padding: 1.5vh 1rem; }
.screen header > * { max-width: none; }
.screen header h1 { font-size: min(3vw, 5vh); }
.screen header .line2 { font-size: min(1.6vw, 2.6vh); }
.screen main { max-width: none; padding: 0 3vw; }
.screen table { font-size: min(2.2vw, 2.6vh); line-height: 1.3; }
.screen th { color: #b9d6c0; font-size: min(1.3vw, 2vh); }
.screen th, .screen td { border-color: #2c5638; padding: 0.35vh 0.8vw; }
.screen tbody tr:nth-child(even) { background: #163a22; }
.screen footer { max-width: none; text-align: center; color: #b9d6c0; font-size: min(1.4vw, 2.2vh); padding-top: 1vh; }
@media (max-width: 30rem) { html { font-size: 125%; } main { padding: 0.6rem 0.7rem; } th, td { padding: 0.4rem 0.25rem; }
  .board th, .board td, .scores th, .scores td { font-size: 0.9rem; } header h1 { font-size: 1.3rem; }
  dl.facts { grid-template-columns: 1fr 1fr; }
  table.golfers:has(td.tees) .scores-column, .slope-column { display: none; } }
@media print {
  header { background: none; color: #000; border-bottom: 2px solid #000; }
  nav.actions, footer, form, script { display: none; }
  body { font-size: 11pt; }
  tbody tr:nth-child(even) { background: none; }
  dl.facts div { background: none; border: 1px solid #999; }
  a { color: #000; text-decoration: none; }
}
.print header { background: none; color: #000; border-bottom: 2px solid #000; }
.print nav.actions form, .print footer { display: none; }
.print tbody tr:nth-child(even) { background: none; }
.print dl.facts div { background: none; border: 1px solid #999; }
)css";
}

// Cancelling the click's default action keeps the browser from also following the link to the
// print layout. The "?." makes the script do nothing on a page that has no such link.
std::string_view printScript() {
  return R"js(// The print link prints the page at once where a script may run.
document.getElementById("print")?.addEventListener("click", function (event) {
  event.preventDefault();
  window.print();
});
)js";
}

}  // namespace parweb
