// What the window needs of the desktop: modal message boxes, opening a file with its associated
// program, the local clock, a report printer and the choice of a file to save to or to read. The window reaches the desktop only through this
// interface, so tests drive it with a fake that never blocks and needs no printer.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace WFA {

// yes_no and yes_no_default_no also show the question icon; the second has Enter answer No, for a
// question whose Yes undoes something.
enum class message_buttons { ok, yes_no, yes_no_default_no };
enum class message_answer { ok, yes, no };

struct local_time {
  int year = 0;
  int month = 0;  // 1 ... 12
  int day = 0;
  int hour = 0;  // 0 ... 23
  int minute = 0;
};

// One page being printed. Coordinates are hundredths of an inch from the top-left corner of the
// printable area; the text is drawn in black with its top-left corner at the point, on one line,
// neither wrapped nor clipped.
class page_surface {
 public:
  virtual ~page_surface() = default;
  virtual void draw_text(const QString& text, const QFont& font, int x, int y) = 0;
  // The text broken into lines no wider than `width` (between words, or between the characters
  // of Japanese); returns the height the lines took.
  virtual int draw_text_block(const QString& text, const QFont& font, int x, int y, int width) = 0;
  // The height draw_text_block would take, drawing nothing: for laying out pages ahead.
  virtual int text_block_height(const QString& text, const QFont& font, int width) = 0;
  virtual void draw_line(int x1, int y1, int x2, int y2) = 0;
  // Lets `paint` draw into the area (x, y, width, height), given as `target` in the painter's
  // units: for drawings made elsewhere, such as a chart.
  virtual void draw_graphics(int x, int y, int width, int height,
                             const std::function<void(QPainter& painter, const QRectF& target)>& paint) = 0;
};

// A print job: `start` is called before the first page of every rendering (a preview may render
// the job more than once), `print_page` draws one page and returns true when another follows.
struct print_job {
  std::function<void()> start;
  std::function<bool(page_surface&)> print_page;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Modal; an empty caption shows no caption. Returns the button pressed (ok for an OK box).
  virtual message_answer message_box(const QString& text, const QString& caption,
                                     message_buttons buttons) = 0;

  // Opens `path` (as written, relative to the working directory) with the program associated
  // with its kind. False when that fails for any reason.
  virtual bool open_file(const QString& path) = 0;

  virtual local_time now() = 0;

  // Prints the job on the default printer without a dialog; where there is no printer it offers
  // a preview and saving the report as PDF instead. Reports its own failures to the user.
  virtual void print(const print_job& job) = 0;

  // Asks for the name of a file to save to, starting from `suggested`; `filter` is a name filter
  // such as "PNG (*.png)". Returns an empty string when the user cancels.
  virtual QString choose_save_file(const QString& title, const QString& suggested,
                                   const QString& filter) = 0;

  // Asks for an existing file to read; `filter` as above. Returns an empty string when the user
  // cancels.
  virtual QString choose_open_file(const QString& title, const QString& filter) = 0;
};

}  // namespace WFA
