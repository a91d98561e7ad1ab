// The main window: phenotype box, sixteen locus list boxes with their genotype text boxes, the
// risk action with its two result texts, the case counter, the printed report and the charts of
// the last calculation.
//
// The window's state (the population record, the control table, the loci and subjects of the
// selection, the sample ID memory, the print buffer and the print job's counters) is private to
// the window, so every window has its own; texts in it are code page 932. From outside the window
// is driven through its controls, found by their object names.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "risk/chart_data.h"
#include "input/control_table.h"
#include "desktop.h"
#include "input/allele_table.h"
#include "input/genotype_choices.h"
#include "records/genotype_records.h"

class QCheckBox;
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

  // A calculation lasting longer than this shows its progress dialog.
  void set_progress_delay(int ms) { progress_delay_ms_ = ms; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Handlers.
  void Form1_Load();
  void comboBox1_SelectedIndexChanged();
  void button1_Click();
  void listbox_modify(QListWidget* listBoxi, const velmora::locus_alleles& alleles);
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

  void InitializeComponent();
  bool load_control_table();
  void set_tab_order();
  void locus_selection_changed(int k);
  void locus_text_changed(int k);
  void show_genotype_used(const QString& line, const QString& breakdown = QString());
  void clear_results();
  void show_locus(int k, const velmora::data_file_locus& locus);
  void hide_locus(int k);
  void label_loci();
  void open_link(LinkLabel* link);
  void show_message(const QString& text, const QString& caption = QString());
  // The phenotype's prevalence as entered (none when empty); false, having said why, when it is
  // not a proportion. A valid one is remembered for the phenotype.
  bool read_prevalence(double& prevalence);

  // Records of the window.
  velmora::genotype_data g_Data;  // counts of the last run; its arrays live only during a run
  velmora::in_file in_file;       // the control table read at start-up

  // Window state.
  std::int32_t nzai = 0;          // loci of the phenotype last selected (0: none loaded)
  std::int32_t ndat = 0;          // subjects of its data file
  std::string textBox_nBefor;     // sample ID at the last press of "リスク算出"
  std::int32_t ncase = 0;         // calculations whose blocks the print buffer holds
  std::vector<std::string> bufs;  // print buffer: lines 0 and 1 are the header, then the blocks
  // The genotype used by a block, with locus names, printed on the blank line of the buffer line
  // that keys it (cp932).
  std::map<std::size_t, std::string> genotype_notes_;
  std::string ymdhm;              // date stamp of the print job
  std::int32_t npage = 0;         // pages of the print job
  std::int32_t ipage = 0;         // page being printed, 1 for the first
  // Phenotypes (cp932 names) whose calculations use the standard estimator; the others the default.
  std::map<std::string, bool> standard_estimator_;

  // Controls, by their designer names; tests find them by these object names.
  QLabel* label4;
  QLineEdit* textBox_n;
  QLabel* label1;
  QComboBox* comboBox1;
  QPushButton* button2;
  QPushButton* button3;
  QPushButton* button5;  // "グラフ"
  QPushButton* button6;  // "コホート読込", under "グラフ": the window's own addition to the design
  QCheckBox* checkBox1;  // "標準推定法": the window's own addition, remembered per phenotype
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
  // What the numbers rest on, and the phenotype's prevalence (remembered per phenotype): the
  // window's own additions to the design, in the column left of the population text.
  QLabel* labelBasis;
  QLabel* labelK;
  QLineEdit* textBoxK;
  print_job printDocument1;

  // Locus k's controls (k = 1 ... 16) at index k - 1: list box listBoxk, text box textBoxk and
  // the name label locusNamek above the list box, the window's own addition to the design.
  std::array<QListWidget*, locus_controls> locus_lists;
  std::array<QLineEdit*, locus_controls> locus_texts;
  std::array<QLabel*, locus_controls> locus_names;
  std::vector<QString> shown_locus_names_;  // full names of the loci shown, in order
  // The phenotype's allele table, naming the diplotypes of each calculation; null: none.
  std::shared_ptr<const velmora::allele_table> alleles_;
  QLabel* genotypeUsed;  // the genotype of the last calculation, locus by locus, above the results

  Desktop& desktop_;
  int progress_delay_ms_;
  bool loaded_ = false;
  std::vector<std::string> job_lines_;  // the print lines of the current job, long lines wrapped
  std::map<std::size_t, std::string> job_notes_;  // genotype notes by print line of the job
  std::optional<velmora::chart_data> charts_;  // what the chart window shows: the last calculation's values
  QPointer<ChartWindow> chart_window_;  // made at the first "グラフ", then reused
  QString chart_caption_;               // phenotype and sample ID of the charted calculation
};

}  // namespace WFA
