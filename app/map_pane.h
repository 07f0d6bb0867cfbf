#pragma once
// Ties the map pane of the main window to its results list: the map shows
// the rows the list shows (following every search, typing included), the
// list's current row, and the Near centre with its ring; a click on the map
// chooses the row in the list and a double click opens Facility
// Information. The "Ma&p" button shows or hides it, and its state is kept
// with the window's other settings (app/window_settings).
#include <QString>
#include <cstdint>

class CAirportSearchDlg;
class AirportResultModel;
class XAirportFactsRow;
class XAirportListCtrl;

// Binds the map of `dlg` (its "m_map" and "m_mapButton") to its results
// list and its facts row. Call once, from the window's constructor.
void InstallMapPane(CAirportSearchDlg* dlg, XAirportListCtrl* list, XAirportFactsRow* factsRow);

// "Name (IDENT)" of a row, as the map labels it.
QString MapLabelOfRow(const AirportResultModel& model, int row);
