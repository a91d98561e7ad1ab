// The window's own wording of failures, in Japanese, written in this one place. The fixed texts of
// the original message boxes come from jp_texts.h; these are the texts for everything that those
// boxes did not cover (typed errors of the readers and the run, printing without a printer).
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>
#include <vector>

#include "cohort/cohort_import.h"
#include "records/faults.h"
#include "risk/risk_calculation.h"
#include "records/estimation_records.h"

namespace WFA::messages {

// Names as the user's paths and the cohort's files give them: UTF-8, or else code page 932.
QString file_text(const std::string& text);

QString describe(const velmora::input_error& error);
QString describe(const velmora::estimation_error& error);
QString describe(const velmora::numeric_error& error);
QString describe(const velmora::output_error& error);
QString describe(const velmora::import_error& error);  // file, line, site and sample as the error names them
// Any failure of a library call, caught as std::current_exception(): the one place that turns the
// library's errors (and running out of memory) into the window's words.
QString describe(std::exception_ptr failure);

// Start-up.
QString control_table_unreadable(const velmora::input_error& error);
QString control_table_without_entries();

// Selection: a data file the window cannot offer (besides the original missing-file message).
QString phenotype_refused(const velmora::input_error& error);

// Tool tip of a locus's controls: its name and alleles (the second empty for a one-allele locus).
QString locus_tip(const QString& name, const QString& first_allele, const QString& second_allele);

// The risk action.
QString calculation_failed(const QString& reason);
QString genotype_not_a_choice(const QString& locus, const QString& text);
QString genotype_not_a_choice_tip();
QString genotype_used(const QString& named_genotype);  // the line above the results
// The most probable diplotype named by the allele table, with its probability when the genotype
// allows others: "NAT2*4/*6A 中間型アセチル化（確率 0.9532）".
QString named_diplotype(const QString& name, const QString& phenotype_class, double probability, bool alone);
// A phenotype whose allele table is wrong is still calculated, without the names.
QString allele_table_refused(const velmora::input_error& error);
QString estimates_not_written(const velmora::output_error& error);

// The progress dialog of a long calculation.
QString progress_title();
QString progress_stage(velmora::run_stage stage, int step);  // empty step 0: before the first report

// Printing where the system has no printer.
QString no_printer();
QString preview_button();
QString save_pdf_button();
QString cancel_button();
QString cancelling();  // a progress dialog's text once Cancel was pressed, until the work has ended
QString save_pdf_title();
QString pdf_not_written(const QString& path);

// Charts of the last calculation.
QString charts_button();
QString charts_title(const QString& calculation);  // window title
QString nothing_to_chart();
QString more_bars_than_shown(int shown, int total);
QString frequency_axis();
QString probability_axis();
QString diplotype_probability_axis();
QString penetrance_legend();
QString keyed_in_risk_label();
QString penetrance_class(int c);  // legend of a class that the model does not name
QString save_png_button();
QString close_button();
QString save_png_title();
QString save_charts_pdf_title();
QString file_not_written(const QString& path);

// Cohort import: a phenotype table's status coding by its name ("01" or "plink"); what the summary says before anything is written (samples kept and left out,
// the subjects' phenotypes) and a locus's warnings ("" for none).
QString status_coding_text(const QString& coding);
QString import_summary(const velmora::import_counts& counts, bool from_table);
QString locus_warnings(const velmora::locus_summary& locus);
// What an import wrote, for the main window once the dialog has closed.
QString cohort_imported(const QString& cohort, const QString& phenotype, const QStringList& loci,
                        const velmora::import_counts& counts, const QString& data_file);

// What the numbers of a calculation rest on, beside its texts: the cohort's case share or the
// prevalence with the population's onset probability, a target no subject carries, and each
// class of the model that is not estimable or thinly informed (named by its label, cp932).
QString calculation_basis(const velmora::risk_outcome& outcome, const std::vector<std::string>& class_labels);
// Whether the basis names a class that is not estimable or thinly informed.
bool basis_warns(const velmora::risk_outcome& outcome);
QString prevalence_label();
QString prevalence_refused(const QString& text);

}  // namespace WFA::messages
