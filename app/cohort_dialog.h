// The cohort import of the window: a VCF, BCF or PLINK fileset with its phenotype table becomes a
// genotype data file and a control table entry, as `velmora-cli import --control ... --name ...`
// writes them, through the same library calls. The sites are listed with their statistics so
// that 2 to 16 of them can be ticked and the target chosen per locus by allele. Reading runs off
// the window's thread with a progress dialog; nothing is written before the last check, nor on
// any refusal or Cancel, and Cancel waits, saying so, until the work has ended. The scan of the
// ticked loci runs on the population as the import would write it, made in memory, and a row of
// its results can be taken as the target.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "background_job.h"
#include "cohort/cohort_genotypes.h"
#include "cohort/import_job.h"
#include "desktop.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace WFA {

class CohortDialog : public QDialog {
  Q_OBJECT

 public:
  CohortDialog(Desktop& desktop, QWidget* parent = nullptr);

  // Background work lasting longer than this shows its progress dialog.
  void set_progress_delay(int ms) { progress_delay_ms_ = ms; }
  // Runs first in every background job, on its thread; tests hold the work back with it.
  void set_work_gate(std::function<void()> gate) { work_gate_ = std::move(gate); }

  // The phenotype written, once the dialog is accepted, and what was imported, in a few lines.
  QString imported_name() const { return imported_name_; }
  QString imported_summary() const { return imported_summary_; }

 public slots:
  void reject() override;
  void done(int result) override;  // keeps the inputs for the next dialog

 private:
  void choose_cohort();
  void choose_phenotypes();
  void list_sites();
  void clear_sites();
  void update_pattern();
  void update_file_names();
  void import_cohort();
  void scan_loci();
  void take_scan_row();
  void clear_scan();
  void show_error(const QString& text);
  bool confirm_overwrite(const QString& phenotype);
  // Runs `work(stop)` as a job of the dialog whose progress says `label`.
  template <typename T, typename Work>
  job_result<T> run_job(const QString& label, Work work) {
    background_job job(this, label, progress_delay_ms_);
    job.set_gate(work_gate_);
    return job.run<T>(std::move(work));
  }
  void fit_screen(const QSize& inputs);
  std::vector<QLineEdit*> remembered_texts() const;
  void recall_inputs();
  void remember_inputs() const;

  // The files and phenotype columns as the command line's options give them, or why they make no
  // import.
  std::variant<velmora::import_request, QString> files_request() const;
  // With the ticked loci, the model and the target as chosen; nullopt (the error shown) when the
  // files or the count of ticked loci make no import.
  std::optional<velmora::import_request> ticked_request();
  // The target pattern of the ticked sites, in the listing's order: 0, 1 or * per locus.
  std::string ticked_pattern() const;
  std::vector<std::string> ticked_names() const;

  Desktop& desktop_;
  int progress_delay_ms_;
  std::function<void()> work_gate_;
  QString imported_name_;
  QString imported_summary_;
  std::vector<velmora::cohort_site> sites_;  // listed, without their genotype codes
  bool file_names_edited_ = false;

  QWidget* form_;  // every control, the buttons too: disabled while the work of a button runs
  QScrollArea* scroll_;  // the inputs, above the summary and the buttons
  QPushButton* list_button_;
  QLineEdit* cohort_file_;
  QLineEdit* phenotype_file_;
  QLineEdit* id_column_;
  QLineEdit* status_column_;
  QComboBox* status_coding_;
  QCheckBox* fid_iid_;
  QRadioButton* by_region_;
  QLineEdit* region_chrom_;
  QLineEdit* region_from_;
  QLineEdit* region_to_;
  QLineEdit* loci_ids_;
  QTableWidget* site_table_;
  QSpinBox* scan_permutations_;  // 0: none
  QComboBox* scan_candidates_;    // data: the command line's --candidates word
  QTableWidget* scan_table_;
  QComboBox* model_;
  QLabel* target_pattern_;
  QLineEdit* phenotype_name_;
  QLineEdit* description_;
  QLineEdit* data_file_;
  QLineEdit* estimates_file_;
  QPlainTextEdit* summary_;
  QLabel* error_text_;
};

}  // namespace WFA
