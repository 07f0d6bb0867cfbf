#pragma once
// The main window's controls as the tests reach them: by the object names
// the window's template gives them, as an accessibility tool or a user's
// script would, not through the window's members.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/RecentSearches.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/XMaskedBitmap.h"

namespace wexo::uitest::search_window {

// The child of `window` named `name`; a test of a renamed control fails here
// rather than crashing on a null pointer.
template <class T>
T* NamedChild(const QObject& window, const char* name) {
  T* child = window.findChild<T*>(QLatin1String(name));
  if (!child) qFatal("the window has no %s", name);
  return child;
}

inline QLabel* LoadingLabel(const QWidget& w) { return NamedChild<QLabel>(w, "m_loadingLabel"); }
inline QPushButton* SimButton(const QWidget& w) { return NamedChild<QPushButton>(w, "m_simButton"); }
inline XMaskedBitmap* SimPicture(const QWidget& w) { return NamedChild<XMaskedBitmap>(w, "m_picture"); }
inline XFlatComboBox* RegionCombo(const QWidget& w) { return NamedChild<XFlatComboBox>(w, "m_regionCombo"); }
inline XFlatComboBox* CountryCombo(const QWidget& w) { return NamedChild<XFlatComboBox>(w, "m_countryCombo"); }
inline XFlatComboBox* StateCombo(const QWidget& w) { return NamedChild<XFlatComboBox>(w, "m_stateCombo"); }
inline XFlatComboBox* CityCombo(const QWidget& w) { return NamedChild<XFlatComboBox>(w, "m_cityCombo"); }
inline XFlatComboBox* RunwayCombo(const QWidget& w) { return NamedChild<XFlatComboBox>(w, "m_runwayCombo"); }
inline XFlatEdit* NameEdit(const QWidget& w) { return NamedChild<XFlatEdit>(w, "m_nameEdit"); }
inline XFlatEdit* IdEdit(const QWidget& w) { return NamedChild<XFlatEdit>(w, "m_idEdit"); }
inline QLabel* FoundLabel(const QWidget& w) { return NamedChild<QLabel>(w, "m_foundLabel"); }
inline XAirportListCtrl* ResultList(const QWidget& w) { return NamedChild<XAirportListCtrl>(w, "m_resultList"); }
inline XAirportFactsRow* FactsRow(const QWidget& w) { return NamedChild<XAirportFactsRow>(w, "m_factsRow"); }
inline QCheckBox* WordsCheck(const QWidget& w) { return NamedChild<QCheckBox>(w, "m_wordsCheck"); }
// The last texts searched in the name and ID fields.
inline RecentSearches* RecentNames(const QWidget& w) { return NamedChild<RecentSearches>(w, "RecentNameSearches"); }
inline RecentSearches* RecentIds(const QWidget& w) { return NamedChild<RecentSearches>(w, "RecentIdSearches"); }

}  // namespace wexo::uitest::search_window
