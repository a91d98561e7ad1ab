// A label that shows its text as a link and reports a click on it. It keeps the link's text
// plain, so text() is the file name as set.
#pragma once

#include <QLabel>

namespace WFA {

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);

  void setLinkVisited(bool visited);
  bool linkVisited() const { return visited_; }

 signals:
  // A click (or Return / Space with the focus) on a label that shows a text.
  void linkClicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void show_state();
  bool visited_ = false;
};

}  // namespace WFA
