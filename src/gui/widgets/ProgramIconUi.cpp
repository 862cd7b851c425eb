#include "widgets/ProgramIconUi.h"

#include <QString>

// The resource lives in a static library: naming its initialiser keeps it linked in.
static void LoadIconResource()
{
    Q_INIT_RESOURCE(tq_icons);
}

QIcon ProgramIcon()
{
    LoadIconResource();
    QIcon builtIn;
    for (const int size : {48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/tavrel-quillon-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("tavrel-quillon"), builtIn);
}
