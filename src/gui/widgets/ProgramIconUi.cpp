#include "widgets/ProgramIconUi.h"

#include <QString>

QIcon ProgramIcon()
{
    QIcon builtIn;
    for (const int size : {48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/tavrel-quillon-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("tavrel-quillon"), builtIn);
}
