// The same window written as a plain Qt Widgets program: the same client size, the three controls
// with the same captions, places and font, and a 256 x 256 image (a 128 x 128 checkerboard shown at
// twice its size). scripts/measure-startup.py holds the program's peak memory and start-up time
// against it; the program's own layer, layout reader, icon and animation are what it lacks.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Qt peer");
  window.setFixedSize(343, 259);
  QFont font("Tahoma");
  font.setPixelSize(11);
  window.setFont(font);

  QImage board(128, 128, QImage::Format_RGB888);
  for (int y = 0; y < board.height(); ++y)
    for (int x = 0; x < board.width(); ++x)
      board.setPixel(x, y, ((x / 16 + y / 16) & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  QLabel image(&window);
  image.setGeometry(0, 0, 256, 256);
  image.setPixmap(QPixmap::fromImage(board.scaled(256, 256)));

  QPushButton start("START", &window);
  start.setGeometry(262, 8, 75, 25);
  QCheckBox zoomer("Zoomer", &window);
  zoomer.setGeometry(271, 64, 64, 17);
  QCheckBox stretch("Stretch", &window);
  stretch.setGeometry(271, 104, 64, 17);

  window.show();
  return app.exec();
}
