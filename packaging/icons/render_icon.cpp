// SPDX-License-Identifier: GPL-3.0-or-later
// qal-icon-render SVG OUTDIR NAME SIZE…
// Renders the utility's SVG icon into OUTDIR/hicolor/<SIZE>x<SIZE>/apps/NAME.png for each size:
// the PNGs of the icon theme and of the window's icon, all made from the one SVG at build time.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 5) {
        err << "usage: qal-icon-render SVG OUTDIR NAME SIZE..." << Qt::endl;
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        err << "qal-icon-render: cannot read " << args.at(1) << Qt::endl;
        return 1;
    }
    for (qsizetype i = 4; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            err << "qal-icon-render: not a size: " << args.at(i) << Qt::endl;
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();

        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(args.at(2)).arg(size);
        const QString path = QStringLiteral("%1/%2.png").arg(dir, args.at(3));
        QSaveFile file(path);
        if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
            err << "qal-icon-render: cannot write " << path << Qt::endl;
            return 1;
        }
    }
    return 0;
}
