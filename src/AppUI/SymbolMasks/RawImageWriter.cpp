// Build step: writes images as their pixels (see AppUI/Widgets/RawImage.h),
// read as the application reads them.
//   raw-image-writer <format> <output> <input> [<output> <input>]...
#include "AppUI/Widgets/RawImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <cstdio>

// Handles the pairs in order and stops at the first failure with status 1; outputs written before
// it stay. Wrong usage gives status 2.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program name and the format make two and each pair adds two, so a valid count is even: 4
    // for one pair, 6 for two.
    if (arguments.size() < 4 || arguments.size() % 2 != 0) {
        std::fputs("usage: raw-image-writer <format> <output> <input> [<output> <input>]...\n", stderr);
        return 2;
    }
    const QByteArray format = arguments.at(1).toLatin1();
    for (qsizetype i = 2; i + 1 < arguments.size(); i += 2) {
        const QString output = arguments.at(i);
        const QString input = arguments.at(i + 1);
        QImageReader reader(input, format);
        // Only the named format is tried, so a file in another format fails here instead of being
        // recognised by its contents.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "raw-image-writer: cannot read %s: %s\n", qPrintable(input),
                         qPrintable(reader.errorString()));
            return 1;
        }
        // Pixels of such an image are indices, which mean nothing without the table.
        if (image.colorCount() > 0) {
            std::fprintf(stderr, "raw-image-writer: %s has a colour table, which is not kept\n", qPrintable(input));
            return 1;
        }
        QSaveFile file(output);
        // The order matters: the folder has to exist before open(), and QSaveFile replaces the
        // output only in commit(), so a failed write leaves an earlier output as it was.
        if (!QDir().mkpath(QFileInfo(output).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(AppUI::RawImage::encode(image)) < 0 || !file.commit()) {
            std::fprintf(stderr, "raw-image-writer: cannot write %s: %s\n", qPrintable(output),
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
