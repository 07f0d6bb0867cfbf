#include "controls/CAboutDlg.h"

#include <QPushButton>

#include "controls/XSysLink.h"
#include "controls/dialog_units.h"
#include "controls/resources.h"
#include "ui_CAboutDlg.h"
#include "wexo_version.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  wexo::ui::InitResources();
  Ui_CAboutDlg ui;
  ui.setupUi(this);
  // Caption, system menu (its close box) and modal frame.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  wexo::ui::ApplyDialogUnits(this);
  // On a screen of more than one device pixel per pixel the picture is drawn
  // from its source at the screen's ratio.
  if (devicePixelRatioF() > 1.0)
    findChild<XSysLink*>(QStringLiteral("m_logoLink"))
        ->setPixmap(wexo::ui::ProgramPicture(wexo::ui::kAboutPictureId, devicePixelRatioF()));
  DoDataExchange();
  connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::DoDataExchange() {
  m_logoLink = findChild<XSysLink*>(QStringLiteral("m_logoLink"));
  m_versionLink = findChild<XSysLink*>(QStringLiteral("m_versionLink"));
  m_okButton = findChild<QPushButton*>(QStringLiteral("m_okButton"));
  // The picture link keeps the whole top band the template gives it; the
  // picture sits in its middle at its own size, never stretched.
  m_logoLink->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_logoLink->PreSubclassWindow();
  // The version is the build's, not the template's, before the link takes
  // the size of its text.
  m_versionLink->setText(QStringLiteral("Wexo Airports Version " WEXO_VERSION));
  m_versionLink->PreSubclassWindow();
}

void CAboutDlg::setVisible(bool visible) {
  if (visible && !m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

bool CAboutDlg::OnInitDialog() {
  m_logoLink->SetLinkTarget(QString::fromLatin1(kSiteAddress));
  m_versionLink->SetLinkTarget(QString::fromLatin1(kSiteAddress));
  m_okButton->setFocus(Qt::OtherFocusReason);
  return true;
}
