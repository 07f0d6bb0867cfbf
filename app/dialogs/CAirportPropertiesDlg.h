#pragma once
// "Airport Properties" (template 108): where an airport's record lives: the
// scenery file's name, its GUID and the record's offset in it, in three
// disabled fields whose tips show over them all the same. Opens no file.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QPushButton;
class XFlatEdit;

class CAirportPropertiesDlg : public QDialog {
  Q_OBJECT
 public:
  // The tips of the GUID and offset fields (the file name's tip is the path).
  static constexpr char kGuidTip[] = "The guid of the file holding the airport data.";
  static constexpr char kOffsetTip[] = "The offset of the airport data in the file.";

  // The dialog for the airport `airportName` (Windows-1252; empty for none)
  // whose record lies at `airportOffset` of the file `filePath`; `fileGuid`
  // points to the file's four GUID words, or is null (all zero).
  CAirportPropertiesDlg(QWidget* parent, std::string airportName, std::string filePath, const uint32_t* fileGuid,
                        uint32_t airportOffset);

  // The set-up run once, just before the dialog is first shown: tips,
  // caption "Properties for %s", the three fields. True.
  bool OnInitDialog();

  // The tip registered for one of the three fields; empty for anything else.
  QString ToolTipOf(const QWidget* field) const;

  // Controls 1032, 1030 and 1031.
  XFlatEdit* m_offsetEdit = nullptr;
  XFlatEdit* m_fileNameEdit = nullptr;
  XFlatEdit* m_guidEdit = nullptr;

 public slots:
  void OnOK() { QDialog::accept(); }

 public:
  void setVisible(bool visible) override;

 protected:
  // Shows the fields' tips over them although they are disabled.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tool {
    QWidget* field;
    QString text;
  };
  void DoDataExchange();
  void ConnectMessageMap();
  void AddTool(QWidget* field, const QString& text);
  void UpdateTipText(QWidget* field, const QString& text);
  const Tool* ToolAt(const QPoint& globalPos) const;

  QPushButton* m_okButton = nullptr;
  const std::string m_airportName;
  const std::string m_filePath;
  uint32_t m_fileGuid[4];
  const uint32_t m_airportOffset;
  std::vector<Tool> m_toolTip;
  bool m_initialised = false;
};
