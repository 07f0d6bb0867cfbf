#pragma once
// The about box (template 100): the program's picture and version line, both
// links to the maker's site, and a short notice.
#include <QDialog>

class QPushButton;
class XSysLink;

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  // The maker's site, the target of both links.
  static constexpr char kSiteAddress[] = "https://wexo-airports.example.org/";

  explicit CAboutDlg(QWidget* parent = nullptr);

  // The set-up run once, just before the box is first shown: both links
  // attached and aimed at the site (blue, not visited), focus on Ok. True.
  bool OnInitDialog();

  // Controls 1013 and 1014.
  XSysLink* m_logoLink = nullptr;
  XSysLink* m_versionLink = nullptr;

 public:
  void setVisible(bool visible) override;

 private:
  void DoDataExchange();

  QPushButton* m_okButton = nullptr;
  bool m_initialised = false;
};
