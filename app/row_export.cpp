/*
 * Turns result rows into text for the clipboard or a file, and the search into a command line for
 * the query tool. RowsText walks the given rows through a RowWriter, adding distance and bearing
 * when the model has placement. CopyRows puts tab-separated text on the clipboard. ExportRows asks
 * for a path, through a replaceable asker or a save dialog, and writes CSV or JSON.
 * SearchCommandLine quotes each value with ShellWord and writes numbers at round-trip precision.
 */
#include "app/row_export.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>

#include "app/AirportResultModel.h"
#include "app/feedback.h"
#include "controls/error_box.h"
#include "facility/airport_facts.h"
#include "facility/facility_report.h"
#include "platform/windows1252.h"

namespace wexo::ui {
namespace {

// The asker is a function-local static, so SetExportFileAsker can swap it; when it is empty,
// ExportRows uses the save dialog.
ExportFileAsker& Asker() {
  static ExportFileAsker asker;
  return asker;
}

// The format comes from the extension when it is .json or .csv, else from the chosen filter, and a
// name without an extension takes the filter's extension. For example, "rows" with the JSON filter
// becomes rows.json, while "rows.csv" with the JSON filter is still written as CSV.
QString AskWithDialog(QWidget* owner, RowFormat* format) {
  const QString csv = QStringLiteral("CSV files (*.csv)");
  const QString json = QStringLiteral("JSON files (*.json)");
  QString chosen = csv;
  QString path = QFileDialog::getSaveFileName(owner, QStringLiteral("Export Rows"),
                                              QDir::home().filePath(QStringLiteral("airports.csv")),
                                              csv + QStringLiteral(";;") + json, &chosen);
  if (path.isEmpty()) return path;
  const RowFormat byFilter = chosen == json ? RowFormat::kJson : RowFormat::kCsv;
  // A name without an extension takes the one of the format chosen.
  if (QFileInfo(path).suffix().isEmpty()) path += byFilter == RowFormat::kJson ? ".json" : ".csv";
  *format = ExportFormatOf(path, byFilter);
  return path;
}

// The shortest decimal text that reads back as the same number, so that the
// query tool measures from the very point the window does.
std::string NumberText(double value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

bool SafeShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:,=+@%").find(c) != std::string_view::npos;
}

// Any other value gives null, so SearchCommandLine adds no --surface option.
const char* SurfaceName(uint8_t surface) {
  switch (surface) {
    case kSurfaceHard: return "hard";
    case kSurfaceSoft: return "soft";
    case kSurfaceWater: return "water";
  }
  return nullptr;
}

}  // namespace

// Rows without an entry are skipped. A row the model cannot place is written unplaced when the
// columns for placement are present.
std::string RowsText(const AirportResultModel& model, const std::vector<int>& rows, RowFormat format) {
  const bool withPlace = model.hasPlacement();
  RowWriter writer(format, withPlace);
  std::string out;
  writer.Begin(out);
  for (int row : rows) {
    const std::optional<uint32_t> entry = model.EntryAt(row);
    if (!entry) continue;
    const AirportRowCells c = model.RowCells(row);
    RowPlace place;
    if (const std::optional<Placement> p = model.PlacementOf(row)) {
      place.placed = true;
      place.distanceNm = p->distanceNm;
      place.bearing = p->bearingDeg;
    }
    writer.Row(out, {c.name, c.ident, c.city, c.state, c.country, c.region}, *entry, place);
  }
  writer.End(out);
  return out;
}

void CopyRows(const AirportResultModel& model, const std::vector<int>& rows) {
  if (rows.empty()) return;
  QApplication::clipboard()->setText(QString::fromStdString(RowsText(model, rows, RowFormat::kTsv)));
}

ExportFileAsker SetExportFileAsker(ExportFileAsker asker) {
  ExportFileAsker previous = std::move(Asker());
  Asker() = std::move(asker);
  return previous;
}

RowFormat ExportFormatOf(const QString& path, RowFormat fallback) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("json")) return RowFormat::kJson;
  if (suffix == QLatin1String("csv")) return RowFormat::kCsv;
  return fallback;
}

bool ExportRows(QWidget* owner, const AirportResultModel& model, const std::string& simFolder) {
  RowFormat format = RowFormat::kCsv;
  const QString path = Asker() ? Asker()(owner, &format) : AskWithDialog(owner, &format);
  if (path.isEmpty()) return true;
  const QString target = QFileInfo(path).absoluteFilePath();
  if (!simFolder.empty()) {
    const QString sim = QDir(QString::fromStdString(simFolder)).canonicalPath();
    const QString folder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    // The separator check keeps a sibling folder such as /x/sim2 from matching the simulator
    // folder /x/sim.
    if (!sim.isEmpty() && (folder == sim || folder.startsWith(sim + QLatin1Char('/')))) {
      ShowErrorBox(owner, Utf8ToWindows1252("The rows are not written into the simulator's folder:\r\n" +
                                            QDir::toNativeSeparators(target).toStdString() +
                                            "\r\nChoose a file in one of your own folders.\r\n"));
      return false;
    }
  }
  BusyCursor busy;
  // Every model row is exported, in model order, not just the selected rows.
  std::vector<int> rows(size_t(model.rowCount()));
  for (size_t k = 0; k < rows.size(); ++k) rows[k] = int(k);
  const std::string text = RowsText(model, rows, format);
  // Written beside the file and renamed over it: a failure leaves the old file whole.
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
      !file.commit()) {
    ShowErrorBox(owner,
                 Utf8ToWindows1252("The rows cannot be written to " + QDir::toNativeSeparators(target).toStdString() +
                                   ":\r\n" + file.errorString().toStdString() + "\r\n"));
    return false;
  }
  return true;
}

// Text made only of the characters SafeShellCharacter allows is left as it is. Anything else is
// put in single quotes, with each quote written as '\''. For example, it's becomes 'it'\''s', and
// an empty text becomes ''.
std::string ShellWord(const std::string& text) {
  bool safe = !text.empty();
  for (char c : text) safe = safe && SafeShellCharacter(c);
  if (safe) return text;
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string SearchCommandLine(const SearchCommand& c) {
  std::string line;
  if (!c.winePrefix.empty()) line += "WINEPREFIX=" + ShellWord(c.winePrefix) + " ";
  line += "wexo_airports_query search";
  auto option = [&line](const char* name, const std::string& value) {
    line += std::string(" --") + name + " " + ShellWord(value);
  };
  if (!c.simName.empty()) option("sim", c.simName);
  if (!c.name.empty()) option("name", c.name);
  if (!c.id.empty()) option("id", c.id);
  if (c.words) line += " --words";
  if (!c.region.empty()) option("region", c.region);
  if (!c.country.empty()) option("country", c.country);
  if (!c.state.empty()) option("state", c.state);
  if (!c.city.empty()) option("city", c.city);
  // The radius is written only together with a centre, so a radius without one is dropped.
  if (c.facts.near) {
    option("near", NumberText(c.facts.near->latDeg) + "," + NumberText(c.facts.near->lonDeg));
    if (c.facts.radiusNm) option("radius", NumberText(*c.facts.radiusNm));
  }
  if (c.facts.minRunway) option("min-runway", std::to_string(*c.facts.minRunway));
  if (const char* surface = SurfaceName(c.facts.surface)) option("surface", surface);
  if (c.facts.ils) line += " --ils";
  for (int s = 0; s < kFrequencyServiceCount; ++s)
    if (c.facts.services & ServiceBit(FrequencyService(s))) option("service", ServiceKeyword(FrequencyService(s)));
  // The search's own order is by name, ascending: only another is named.
  const bool distance = c.sortColumn == AirportResultModel::kDistanceColumn && c.facts.near;
  // Name ascending is the tool's default and adds nothing. Column 1 descending gives --sort id
  // --descending, and column 0 descending gives --sort name --descending.
  if (distance)
    option("sort", "distance");
  else if (c.sortColumn == 1)
    option("sort", "id");
  else if (c.sortColumn == 0 && !c.ascending)
    option("sort", "name");
  // The direction is written only for the distance, id and name sorts, never for other columns.
  if ((distance || c.sortColumn == 0 || c.sortColumn == 1) && !c.ascending) line += " --descending";
  return line;
}

}  // namespace wexo::ui
