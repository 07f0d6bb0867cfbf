// wexo_render_pictures: turns the program's SVG drawings into the PNGs the
// resource file holds, each at the exact size the windows expect.
//
//   wexo_render_pictures <folder> [<preview folder> <scale>]
//
// reads every SVG of the table below from <folder> and writes its PNG there;
// with a preview folder it also writes each PNG enlarged `scale` times without
// smoothing, for looking at the pixels.
//
// The aircraft pictures are drawn by the masked picture control, which leaves
// out exactly the pixels of pure white (255, 255, 255). Smoothed edges against
// the white ground would leave a ring of nearly-white pixels that the control
// draws, a pale halo on a coloured dialog. So those pictures are rendered onto
// a transparent ground first: a pixel covered less than half becomes pure
// white, every other pixel takes the full colour of what covers it (no white
// mixed in), and a drawn pixel that happens to be pure white is moved to
// (254, 254, 254) so that it stays visible.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

enum class Ground {
  White,        // masked aircraft pictures: crisp edge, pure white ground
  Scene,        // a picture that fills its whole frame
  Transparent,  // icons: smoothed edges over an alpha ground
  Cursor,       // two colours, black and white, over a binary alpha ground
};

struct Picture {
  const char* svg;
  const char* png;
  int width;
  int height;
  Ground ground;
};

const Picture kPictures[] = {
    {"bitmap_129.svg", "bitmap_129.png", 254, 137, Ground::Scene},
    {"bitmap_130.svg", "bitmap_130.png", 64, 48, Ground::White},
    {"bitmap_131.svg", "bitmap_131.png", 64, 59, Ground::White},
    {"icon_128.svg", "icon_128_16.png", 16, 16, Ground::Transparent},
    {"icon_128.svg", "icon_128.png", 32, 32, Ground::Transparent},
    {"icon_128.svg", "icon_128_48.png", 48, 48, Ground::Transparent},
    {"icon_128.svg", "icon_128_64.png", 64, 64, Ground::Transparent},
    {"icon_128.svg", "icon_128_256.png", 256, 256, Ground::Transparent},
    {"hand_132.svg", "hand_132.png", 32, 32, Ground::Cursor},
};

QImage RenderCoverage(QSvgRenderer& svg, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  svg.render(&painter, QRectF(0, 0, width, height));
  painter.end();
  return image;
}

QImage OnWhiteGround(const QImage& coverage) {
  QImage out(coverage.size(), QImage::Format_RGB32);
  for (int y = 0; y < coverage.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < coverage.width(); ++x) {
      // Format_ARGB32 holds straight (not premultiplied) colour, so an edge
      // pixel's colour is already the colour of the shape over it.
      const QRgb p = in[x];
      if (qAlpha(p) < 128) {
        line[x] = qRgb(255, 255, 255);
      } else if (qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255) {
        line[x] = qRgb(254, 254, 254);
      } else {
        line[x] = qRgb(qRed(p), qGreen(p), qBlue(p));
      }
    }
  }
  return out;
}

QImage AsScene(const QImage& coverage) {
  QImage out(coverage.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, coverage);
  painter.end();
  return out;
}

QImage AsCursor(const QImage& coverage) {
  QImage out(coverage.size(), QImage::Format_ARGB32);
  for (int y = 0; y < coverage.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < coverage.width(); ++x) {
      const QRgb p = in[x];
      if (qAlpha(p) < 128) {
        line[x] = qRgba(0, 0, 0, 0);
      } else {
        line[x] = qGray(p) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s <folder> [<preview folder> <scale>]\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString previewFolder = argc == 4 ? QString::fromLocal8Bit(argv[2]) : QString();
  const int scale = argc == 4 ? std::atoi(argv[3]) : 0;

  int failures = 0;
  for (const Picture& picture : kPictures) {
    const QString svgPath = folder + "/" + picture.svg;
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) {
      std::fprintf(stderr, "%s: not a drawing this renderer can read\n", qPrintable(svgPath));
      ++failures;
      continue;
    }
    const QImage coverage = RenderCoverage(svg, picture.width, picture.height);
    QImage image;
    switch (picture.ground) {
      case Ground::White: image = OnWhiteGround(coverage); break;
      case Ground::Scene: image = AsScene(coverage); break;
      case Ground::Transparent: image = coverage; break;
      case Ground::Cursor: image = AsCursor(coverage); break;
    }
    const QString pngPath = folder + "/" + picture.png;
    if (!image.save(pngPath, "PNG")) {
      std::fprintf(stderr, "%s: cannot write\n", qPrintable(pngPath));
      ++failures;
      continue;
    }
    std::printf("%s -> %s (%d x %d)\n", picture.svg, picture.png, picture.width, picture.height);
    if (scale > 0) {
      QImage shown(image.size() * scale, QImage::Format_ARGB32);
      shown.fill(QColor(0, 128, 128));  // a coloured ground shows what would be left out
      QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
      if (picture.ground == Ground::White) {
        // As the masked picture draws it: pure white left out.
        for (int y = 0; y < keyed.height(); ++y)
          for (int x = 0; x < keyed.width(); ++x)
            if ((keyed.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) keyed.setPixel(x, y, 0);
      }
      QPainter painter(&shown);
      painter.drawImage(QRect(QPoint(0, 0), shown.size()), keyed);
      painter.end();
      shown.save(previewFolder + "/" + picture.png, "PNG");
    }
  }
  return failures == 0 ? 0 : 1;
}
