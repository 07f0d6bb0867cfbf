#pragma once
// "Facility Information" (template 107): the report of one airport, built
// from its record in the scenery file. The file is mapped when the dialog
// sets itself up and stays mapped until the dialog closes.
#include <QDialog>
#include <cstdint>
#include <string>

#include "platform/host_path.h"
#include "platform/mapped_file.h"

class LimitedTextEdit;
class QPushButton;

class CFacilityInfoDlg : public QDialog {
  Q_OBJECT
 public:
  // The most characters the user can type into the report box (the report
  // itself is shown in full).
  static constexpr int kReportEditLimit = 4096;

  // The dialog for the airport `airportName` (Windows-1252) whose record lies
  // at `airportOffset` in the scenery file `filePath` (a Windows path in
  // `prefix`; empty for none).
  CFacilityInfoDlg(QWidget* parent, std::string airportName, wexo::WinePrefix prefix, std::string filePath,
                   uint32_t airportOffset);
  ~CFacilityInfoDlg() override;

  // The set-up run once, just before the dialog is first shown: the typing
  // limit, the report (FillReport, whose failure leaves the box empty) and
  // the focus on Ok. True.
  bool OnInitDialog();
  // Reads the airport's record from the scenery file and shows its report
  // (FacilityReportFromFile): 1. 0 without a path or with airport offset 0
  // (ERROR_INVALID_PARAMETER, nothing shown), or after the message
  // "ERROR:%X Cannot open file(%s)." or "ERROR:%X Cannot get container."
  // (record header outside the file) in a box owned by the dialog. The file
  // is closed again before it returns.
  int FillReport();
  // The size that shows the widest line of the report without wrapping it
  // (never narrower than the template) and as many of its lines as three
  // quarters of `available` hold, within `available`.
  QSize ReportSize(const QRect& available) const;
  // The settings key of the size the dialog was last closed at.
  static constexpr const char* kSizeKey = "FacilityInformationSize";
  // The system's text for the last error reported.
  const std::string& errorText() const { return m_errorText; }

  // Control 1029.
  LimitedTextEdit* m_reportEdit = nullptr;

 public slots:
  // Ok and Enter; Cancel and Escape.
  void OnOK();
  void OnCancel();
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 public:
  void setVisible(bool visible) override;

 private:
  void DoDataExchange();
  void ConnectMessageMap();
  // Opens at the size last closed at, else at ReportSize on its screen.
  void OpenAtReportSize();
  void StoreSize();

  QPushButton* m_okButton = nullptr;
  std::string m_errorText;
  const std::string m_airportName;
  const wexo::WinePrefix m_prefix;
  const std::string m_filePath;
  const uint32_t m_airportOffset;
  bool m_initialised = false;
};
