#pragma once
// Qt's own texts (the buttons of message boxes, the file, colour and font dialogs) in
// Chinese, as the rest of the interface, whatever the system's locale.
class QCoreApplication;

// Loads Qt's zh_CN translations (Debian: qt6-translations-l10n) from Qt's translation
// folder and installs them in `app`, with the file types they lack, and makes Chinese the
// default locale (dates and sizes in the file dialogs); false when the translations are
// not there (Qt then speaks English).
bool InstallChineseQtTranslations(QCoreApplication& app);
