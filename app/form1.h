// The main window: phenotype box, sixteen locus list boxes with their genotype text boxes, the
// risk action with its two result texts, the case counter, the printed report and the charts of
// the last calculation.
//
// The window's state (the population record, the control table, the loci and subjects of the
// selection, the sample ID memory, the print buffer and the print job's counters) is held by the
// window itself, so every window has its own; texts in it are code page 932.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chart_data.h"
#include "input/control_table.h"
#include "desktop.h"
#include "input/genotype_choices.h"
#include "records/genotype_records.h"

using namespace velmora;

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace WFA {

class ChartWindow;
class LinkLabel;

inline constexpr int locus_controls = 16;

class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(Desktop& desktop, QWidget* parent = nullptr);
  ~Form1() override;

  // Records of the window.
  genotype_data g_Data;  // counts of the last run; its arrays live only during a run
  ::in_file in_file;     // the control table read at start-up

  // Window state.
  std::int32_t nzai = 0;        // loci of the phenotype last selected (0: none loaded)
  std::int32_t ndat = 0;        // subjects of its data file
  std::string textBox_nBefor;   // sample ID at the last press of "リスク算出"
  std::int32_t ncase = 0;       // calculations whose blocks the print buffer holds
  std::vector<std::string> bufs;  // print buffer: lines 0 and 1 are the header, then the blocks
  std::int32_t lines = 2;       // lines of bufs in use (always its size)
  std::string ymdhm;            // date stamp of the print job
  std::int32_t npage = 0;       // pages of the print job
  std::int32_t ipage = 0;       // page being printed, 1 for the first
  std::optional<chart_data> charts;  // what the chart window shows: the last calculation's values
  int progress_delay_ms;             // a calculation lasting longer shows its progress dialog

  // Controls, by their designer names.
  QLabel* label4;
  QLineEdit* textBox_n;
  QLabel* label1;
  QComboBox* comboBox1;
  QPushButton* button2;
  QPushButton* button3;
  QPushButton* button5;  // "グラフ"
  QPushButton* button6;  // "コホート読込", under "グラフ": the window's own addition to the design
  LinkLabel* linkLabel1;
  QLabel* labelR;
  QLabel* label2;
  QPlainTextEdit* textBoxAA;
  QPushButton* button4;
  QLabel* label5;
  QLabel* label_case;
  QLabel* label3;
  QPlainTextEdit* textBoxA;
  LinkLabel* linkLabel2;
  QListWidget *listBox1, *listBox2, *listBox3, *listBox4, *listBox5, *listBox6, *listBox7,
      *listBox8, *listBox9, *listBox10, *listBox11, *listBox12, *listBox13, *listBox14, *listBox15,
      *listBox16;
  QLineEdit *textBox1, *textBox2, *textBox3, *textBox4, *textBox5, *textBox6, *textBox7, *textBox8,
      *textBox9, *textBox10, *textBox11, *textBox12, *textBox13, *textBox14, *textBox15, *textBox16;
  print_job printDocument1;

  // Locus k's controls (k = 1 ... 16) at index k - 1; the name labels above the list boxes are
  // the window's own addition to the design.
  std::array<QListWidget*, locus_controls> locus_lists;
  std::array<QLineEdit*, locus_controls> locus_texts;
  std::array<QLabel*, locus_controls> locus_names;

  // Handlers.
  void Form1_Load();
  void comboBox1_SelectedIndexChanged();
  void button1_Click();
  void listbox_modify(QListWidget* listBoxi, const std::vector<std::string>& getss, int ii);
  void listBox1_SelectedIndexChanged();
  void listBox2_SelectedIndexChanged();
  void listBox3_SelectedIndexChanged();
  void listBox4_SelectedIndexChanged();
  void listBox5_SelectedIndexChanged();
  void listBox6_SelectedIndexChanged();
  void listBox7_SelectedIndexChanged();
  void listBox8_SelectedIndexChanged();
  void listBox9_SelectedIndexChanged();
  void listBox10_SelectedIndexChanged();
  void listBox11_SelectedIndexChanged();
  void listBox12_SelectedIndexChanged();
  void listBox13_SelectedIndexChanged();
  void listBox14_SelectedIndexChanged();
  void listBox15_SelectedIndexChanged();
  void listBox16_SelectedIndexChanged();
  void button2_Click();
  void button3_Click();
  void button4_Click();
  void button5_Click();
  void button6_Click();
  bool printDocument1_PrintPage(page_surface& e);  // true when another page follows
  void linkLabel1_LinkClicked();
  void linkLabel2_LinkClicked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void InitializeComponent();
  bool load_control_table();
  void set_tab_order();
  void locus_selection_changed(int k);
  void show_locus(int k, const std::vector<std::string>& choices, const data_file_locus& locus);
  void hide_locus(int k);
  void open_link(LinkLabel* link);
  void show_message(const QString& text, const QString& caption = QString());
  void append_print_lines(const std::vector<std::string>& block);

  Desktop& desktop_;
  bool loaded_ = false;
  std::vector<std::string> job_lines_;  // the print lines of the current job, long lines wrapped
  QPointer<ChartWindow> chart_window_;  // made at the first "グラフ", then reused
  QString chart_caption_;               // phenotype and sample ID of the charted calculation
};

}  // namespace WFA
