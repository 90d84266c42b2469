// A bare Qt window of the program's client size (343 x 259), shown and nothing else: the
// yardstick scripts/measure-cost.py holds the program's memory against.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare");
  window.setFixedSize(343, 259);
  window.show();
  return app.exec();
}
