// wexo_render_icon: draws the program icon's SVG at the sizes of the icon
// theme's folders, the way the program's own pictures are drawn (see
// res/pictures/render_pictures.cpp): antialiased over a transparent ground.
//
//   wexo_render_icon ICON.svg OUT_FOLDER NAME SIZE...
// writes OUT_FOLDER/<SIZE>x<SIZE>/NAME.png for every SIZE.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // A build machine has no display; drawing into an image needs none.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s ICON.svg OUT_FOLDER NAME SIZE...\n", argv[0]);
    return 2;
  }
  const QString svgPath = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  QSvgRenderer svg(svgPath);
  if (!svg.isValid()) {
    std::fprintf(stderr, "%s: not a drawing this renderer can read\n", qPrintable(svgPath));
    return 1;
  }
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 1024) {
      std::fprintf(stderr, "'%s' is not an icon size\n", argv[i]);
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    const QString folder = QStringLiteral("%1/%2x%2").arg(out).arg(size);
    const QString png = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!QDir().mkpath(folder) || !image.save(png, "PNG")) {
      std::fprintf(stderr, "%s: cannot write\n", qPrintable(png));
      return 1;
    }
  }
  return 0;
}
