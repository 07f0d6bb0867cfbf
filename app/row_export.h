#pragma once
// What leaves the window: rows of the results list copied or exported with
// the query tool's cells and encoding, and the query tool's command line
// that answers the window's present search.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "facility/facts_filter.h"
#include "index/row_output.h"

class AirportResultModel;
class QWidget;

namespace wexo::ui {

// The rows at the given positions of `model` (in that order) as the query
// tool's search writes them in `format`: the heading line (tsv, csv), the
// six cells, the entry offset and, while distances are shown, distance and
// bearing. UTF-8.
std::string RowsText(const AirportResultModel& model, const std::vector<int>& rows, RowFormat format);

// "Copy" and Ctrl+C: the rows as tab-separated text on the clipboard.
void CopyRows(const AirportResultModel& model, const std::vector<int>& rows);

// Asks where to export and in which format; an empty path when the user
// cancelled. The default is a save dialog offering CSV and JSON; tests put
// their own here. An empty asker restores the default. Returns the asker it
// replaces.
using ExportFileAsker = std::function<QString(QWidget* owner, RowFormat* format)>;
ExportFileAsker SetExportFileAsker(ExportFileAsker asker);

// The format a file name asks for by its extension (".json" JSON, else CSV).
RowFormat ExportFormatOf(const QString& path, RowFormat fallback);

// "Export...": every row of `model` in its present order, written as CSV or
// JSON to the file the user chose. A file inside `simFolder` (a host path)
// is refused: the simulator's files are never written. False, after an
// error box, when the file could not be written; true otherwise (cancel too).
bool ExportRows(QWidget* owner, const AirportResultModel& model, const std::string& simFolder);

// What a search of the window asks, for the query tool's command line.
struct SearchCommand {
  std::string winePrefix;  // set when the tool must be pointed at another prefix than the user's own
  std::string simName;     // short name of the simulator in use ("FS22")
  std::string name, id;    // the two fields, UTF-8
  bool words = false;      // "Match words anywhere"
  // The names chosen in the four filter lists (UTF-8), empty for "any".
  std::string region, country, state, city;
  FactsFilter facts;
  int sortColumn = 0;  // 0 name, 1 identifier, 6 distance; -1 the search's own order
  bool ascending = true;
};

// The `wexo_airports_query search ...` line that lists the rows the window
// lists, each argument quoted for a POSIX shell where it needs it.
std::string SearchCommandLine(const SearchCommand& command);

// A POSIX shell word for `text`: as it is when it holds only safe
// characters, else in single quotes.
std::string ShellWord(const std::string& text);

}  // namespace wexo::ui
