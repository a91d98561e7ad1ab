// A desktop for window tests: records every message box and every file it was asked to open,
// answers Yes/No boxes as scripted, has a fixed clock, prints onto recorded pages (their texts,
// and the lines apart; drawings are left out) and answers requests for a file to save to or to read with
// scripted paths.
#pragma once

#include <QFileInfo>
#include <QLine>
#include <QString>

#include <deque>
#include <vector>

#include "desktop.h"

namespace WFA {

class FakeDesktop : public Desktop {
 public:
  struct message {
    QString text;
    QString caption;
    message_buttons buttons;
  };
  struct drawn_text {
    int x, y;
    QString text;
    QString family;
    qreal points;
  };
  using page = std::vector<drawn_text>;

  std::vector<message> messages;
  std::deque<message_answer> answers;  // for Yes/No boxes, in order; No when none is left
  std::vector<QString> opened;         // every open request, also failed ones
  local_time clock{2024, 3, 5, 9, 7};
  std::vector<std::vector<page>> print_jobs;
  std::vector<QLine> rules;  // the lines of every job's pages, in drawing order
  struct save_request {
    QString title, suggested, filter;
  };
  std::vector<save_request> save_requests;
  std::deque<QString> save_paths;  // answers in order; empty (cancelled) when none is left
  std::deque<QString> open_paths;  // answers to choose_open_file, likewise

  message_answer message_box(const QString& text, const QString& caption,
                             message_buttons buttons) override {
    messages.push_back({text, caption, buttons});
    if (buttons == message_buttons::ok) return message_answer::ok;
    if (answers.empty()) return message_answer::no;
    const message_answer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  bool open_file(const QString& path) override {
    opened.push_back(path);
    return !path.isEmpty() && QFileInfo(path).isFile();
  }

  local_time now() override { return clock; }

  void print(const print_job& job) override {
    class recording_surface : public page_surface {
     public:
      recording_surface(page& target, std::vector<QLine>& rules) : target_(target), rules_(rules) {}
      void draw_text(const QString& text, const QFont& font, int x, int y) override {
        target_.push_back({x, y, text, font.family(), font.pointSizeF()});
      }
      int draw_text_block(const QString& text, const QFont& font, int x, int y, int) override {
        draw_text(text, font, x, y);
        return 0;
      }
      int text_block_height(const QString&, const QFont&, int) override { return 0; }
      void draw_line(int x1, int y1, int x2, int y2) override { rules_.emplace_back(x1, y1, x2, y2); }
      void draw_graphics(int, int, int, int,
                         const std::function<void(QPainter&, const QRectF&)>&) override {}

     private:
      page& target_;
      std::vector<QLine>& rules_;
    };
    constexpr std::size_t page_limit = 10000;  // a routine that never ends fails the test
    auto& pages = print_jobs.emplace_back();
    job.start();
    bool more = true;
    while (more && pages.size() < page_limit) {
      recording_surface surface(pages.emplace_back(), rules);
      more = job.print_page(surface);
    }
  }

  QString choose_save_file(const QString& title, const QString& suggested,
                           const QString& filter) override {
    save_requests.push_back({title, suggested, filter});
    if (save_paths.empty()) return {};
    QString path = save_paths.front();
    save_paths.pop_front();
    return path;
  }

  QString choose_open_file(const QString&, const QString&) override {
    if (open_paths.empty()) return {};
    QString path = open_paths.front();
    open_paths.pop_front();
    return path;
  }

  // The texts drawn on a page in drawing order.
  static QStringList texts(const page& drawn) {
    QStringList out;
    for (const auto& d : drawn) out.push_back(d.text);
    return out;
  }

  // The report's lines as the last job printed them, page after page, without the date stamp,
  // the page numbers and the genotype notes: the texts at the left margin.
  QStringList report_lines() const {
    QStringList out;
    for (const page& drawn : print_jobs.back())
      for (const auto& d : drawn)
        if (d.x == report_line_x) out.push_back(d.text);
    return out;
  }
  // The genotype notes of the last job with the y of each.
  std::vector<drawn_text> report_notes() const {
    std::vector<drawn_text> out;
    for (const page& drawn : print_jobs.back())
      for (const auto& d : drawn)
        if (d.x == report_note_x) out.push_back(d);
    return out;
  }
  static constexpr int report_line_x = 70, report_note_x = 146;
};

}  // namespace WFA
