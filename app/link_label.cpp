/*
 * Shows the label as an underlined link, blue until marked visited and purple after, and emits
 * linkClicked on a left-button release inside it or on Return, Enter or Space; an empty text never
 * emits. show_state rewrites the palette's text colour, so it runs after every change of visited_.
 */
#include "link_label.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace WFA {

namespace {
const QColor link_colour(0, 0, 255);
const QColor visited_link_colour(128, 0, 128);
}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  show_state();
}

void LinkLabel::setLinkVisited(bool visited) {
  visited_ = visited;
  show_state();
}

void LinkLabel::show_state() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, visited_ ? visited_link_colour : link_colour);
  setPalette(colours);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A press dragged off the label and released outside it is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      !text().isEmpty())
    emit linkClicked();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
       event->key() == Qt::Key_Space) &&
      !text().isEmpty()) {
    emit linkClicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

}  // namespace WFA
