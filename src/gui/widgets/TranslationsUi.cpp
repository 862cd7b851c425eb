#include "widgets/TranslationsUi.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <utility>

namespace {

// Qt 6 asks for the file dialog's type names ("Folder", "Drive", …) in the context
// QAbstractFileIconProvider, which the zh_CN translations of Qt 6.4 do not cover yet: the
// type column of the open dialog read "Folder" among Chinese texts. Everything else is
// left to Qt's own translations (an empty answer passes the question on).
class FileTypeNames : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !source)
            return {};
        static const std::pair<const char*, const char*> names[] = {
            {"Folder", "文件夹"}, {"File Folder", "文件夹"}, {"Drive", "驱动器"}, {"File", "文件"},
            {"Shortcut", "快捷方式"}, {"Alias", "替身"}, {"Unknown", "未知"}};
        for (const auto& [english, chinese] : names)
            if (qstrcmp(source, english) == 0)
                return QString::fromUtf8(chinese);
        return {};
    }
};

}  // namespace

bool InstallChineseQtTranslations(QCoreApplication& app)
{
    // Dates, sizes and file types in the dialogs follow the default locale: Chinese, as the
    // rest of the window, also on a desktop set to another language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Installed after Qt's own, so asked first.
    return QCoreApplication::installTranslator(new FileTypeNames(&app));
}
