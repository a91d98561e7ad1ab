/*
 * Turns the readers' and the estimator's errors, the import counts and the risk results into the
 * Japanese texts the windows show. describe(exception_ptr) rethrows a caught failure and routes it
 * by type to the describe overloads. The input and import overloads join a where() place (file,
 * line, site, sample) to a what_is_wrong() phrase that begins with a particle, so it reads
 * straight on from the file name. Error details arrive as cp932 or UTF-8 bytes, some holding
 * several fields split on '|', and reason_text maps the readers' known English reasons to
 * Japanese. The rest are fixed labels and formatted summaries.
 */
#include "messages.h"

#include <QRegularExpression>
#include <QStringList>

#include <new>
#include <utility>

#include "text/cp932.h"

using namespace velmora;

namespace WFA::messages {

namespace {

// Bytes in code page 932 become a QString by way of cp932_to_utf8; input_error file names and
// details are read this way.
QString from_cp932(const std::string& text) { return QString::fromStdString(cp932_to_utf8(text)); }

// "ファイル「name」（n 行目）" — the line only when the error names one.
QString where(const input_error& error) {
  QString place = QStringLiteral("ファイル「%1」").arg(from_cp932(error.file()));
  if (error.line() > 0) place += QStringLiteral("（%1 行目）").arg(error.line());
  return place;
}

// The readers' own words for why a file cannot be read, in Japanese; a reason not known here is
// shown as it came.
QString reason_text(const QString& detail) {
  // These are exact whole-string matches only; a detail with any extra words falls through to the
  // patterns below.
  static const std::pair<const char*, const char*> known[] = {
      {"not a VCF or BCF file", "VCF でも BCF でもありません"},
      {"the table has no header line", "見出しの行がありません"},
      {"the sample ID is empty", "サンプル ID が空です"},
      {"no such file or not readable", "ファイルがないか、読めません"},
      {"the header cannot be read (a truncated or broken file)", "ヘッダーを読めません（途中で切れたか壊れたファイルです）"},
      {"a broken record before the first site", "最初の部位の前に壊れた行があります"},
      {"a NUL byte", "NUL バイトがあります"},
      {"the A2 allele is missing", "A2 アレルがありません"},
      {"cannot read the variant", "部位のデータを読めません"},
      {"not a regular file", "通常のファイルではありません"},
      {"No such file or directory", "ファイルがありません"},
      {"Permission denied", "読む権限がありません"},
      {"Is a directory", "フォルダです"},
  };
  for (const auto& [english, japanese] : known)
    if (detail == QLatin1String(english)) return QString::fromUtf8(japanese);
  // Each pattern's captures fill the %1, %2 of its Japanese text in order; e.g. "5 fields, 8
  // needed" gives 項目が 5 個です（8 個必要です）.
  static const std::pair<QRegularExpression, const char*> patterns[] = {
      {QRegularExpression(QStringLiteral("^(\\d+) fields, (\\d+) needed$")), "項目が %1 個です（%2 個必要です）"},
      {QRegularExpression(QStringLiteral("^the position \"(.*)\" is not a number$")), "位置「%1」が数値ではありません"},
      {QRegularExpression(QStringLiteral("^a broken or truncated record after site (.*)$")),
       "部位 %1 の後の行が壊れているか途中で切れています"},
  };
  for (const auto& [pattern, japanese] : patterns) {
    const QRegularExpressionMatch match = pattern.match(detail);
    if (!match.hasMatch()) continue;
    QString text = QString::fromUtf8(japanese);
    // Each arg call replaces the lowest-numbered remaining marker, so capture i fills %i.
    for (int i = 1; i <= pattern.captureCount(); ++i) text = text.arg(match.captured(i));
    return text;
  }
  return detail;
}

QString what_is_wrong(const input_error& error) {
  // The detail is decoded from cp932 before translation, so a reason_text match needs the reader's
  // English words exactly.
  const QString detail = reason_text(from_cp932(error.detail()));
  // Each case returns a phrase that begins with a particle (を, が, の, に, は) so that it follows the
  // file place from where(); describe concatenates the two.
  switch (error.fault()) {
    case input_fault::cannot_open:
      return QStringLiteral("を開けません（%1）。").arg(detail);
    case input_fault::empty_file:
      return QStringLiteral("が空です。");
    case input_fault::ends_early:
      return QStringLiteral("が途中で終わっています（%1 がありません）。").arg(detail);
    case input_fault::line_too_long:
      return QStringLiteral("の行が長すぎます（%1 バイト。1 行は 78 バイトまでです）。").arg(detail);
    case input_fault::binary_data:
      return QStringLiteral("にテキストでないデータがあります。");
    case input_fault::too_many_loci:
      return QStringLiteral("の座位数 %1 は多すぎます（16 座位までです）。").arg(detail);
    case input_fault::too_few_loci:
      return QStringLiteral("の座位数 %1 では推定できません（2 座位以上が必要です）。").arg(detail);
    case input_fault::bad_subject_count:
      return QStringLiteral("の個体数「%1」が正しくありません。").arg(detail);
    case input_fault::locus_fields:
      return QStringLiteral("の座位の行にアレル名がありません。");
    case input_fault::subject_fields:
      return QStringLiteral("の個体の行に遺伝子型が足りません（項目数 %1）。").arg(detail);
    case input_fault::code_out_of_range:
      return QStringLiteral("に 0～3 以外の遺伝子型コードがあります（%1）。").arg(detail);
    case input_fault::target_pattern_missing:
      return QStringLiteral("の最終行に標的ハプロタイプがありません。");
    case input_fault::target_pattern_too_long:
      return QStringLiteral("の標的ハプロタイプ「%1」が座位数より長いです。").arg(detail);
    case input_fault::counts_changed:
      return QStringLiteral("は表現型を選択した後に変更されています。表現型を選び直してください。");
    case input_fault::allele_text:
      return QStringLiteral("の行が UTF-8 でないか、シフト JIS にない文字を含みます。");
    case input_fault::allele_row_kind:
      return QStringLiteral("の行「%1」は loci、allele、class のどれでもありません。").arg(detail);
    case input_fault::allele_row_fields: {
      // The detail holds three '|'-separated fields filling %1, %2 and %3 in order; value() yields
      // an empty string for an absent field, so a short detail leaves blanks instead of failing.
      const QStringList f = detail.split(QLatin1Char('|'));
      return QStringLiteral("の %1 の行の項目が %2 個です（%3 個必要です）。").arg(f.value(0), f.value(1), f.value(2));
    }
    case input_fault::allele_loci: {
      const QStringList f = detail.split(QLatin1Char('|'));
      // An empty first field means no loci row came before an allele row, and the second field
      // lists the data file's loci; otherwise the first is the loci row as written and the second
      // the data file's loci.
      if (f.value(0).isEmpty())
        return QStringLiteral("の allele の行の前に、データファイルの座位 %1 を並べた loci の行が必要です。").arg(f.value(1));
      return QStringLiteral("の loci の行の座位 %1 がデータファイルの座位 %2 と一致しません（この順に一度だけ書きます）。")
          .arg(f.value(0), f.value(1));
    }
    case input_fault::allele_letter: {
      const QStringList f = detail.split(QLatin1Char('|'));
      return QStringLiteral("の座位 %1 にアレル「%2」はありません（アレルは %3、任意は *）。").arg(f.value(0), f.value(1), f.value(2));
    }
    case input_fault::allele_word:
      return QStringLiteral("の class の行の「%1」は、どの allele の行の名前にも機能にもありません。").arg(detail);
  }
  // Reached for a value of error.fault() that the switch does not name.
  return QStringLiteral("を読めません（%1）。").arg(detail);
}

QString where(const import_error& error) {
  QStringList place;
  if (error.line() > 0) place << QStringLiteral("%1 行目").arg(error.line());
  const bool region = error.fault() == import_fault::too_few_loci || error.fault() == import_fault::too_many_loci;
  if (!error.site().empty() && error.fault() != import_fault::chromosome_absent)
    place << (region ? QStringLiteral("領域 %1") : QStringLiteral("部位 %1")).arg(file_text(error.site()));
  if (!error.sample().empty()) place << QStringLiteral("サンプル %1").arg(file_text(error.sample()));
  QString text = QStringLiteral("ファイル「%1」").arg(file_text(error.file()));
  if (!place.isEmpty()) text += QStringLiteral("（%1）").arg(place.join(QStringLiteral("、")));
  return text;
}

}  // namespace

// Any coding other than exactly "plink" is described as the 1/0 coding.
QString status_coding_text(const QString& coding) {
  return coding == QStringLiteral("plink") ? QStringLiteral("PLINK: 2 発症、1 非発症、0 と -9 は不明")
                                           : QStringLiteral("1 発症、0 非発症、空欄・NA・-9・9 は不明");
}

namespace {

QString what_is_wrong(const import_error& error) {
  // Import texts go through file_text, so a UTF-8 detail is kept as it is and any other bytes are
  // read as cp932.
  const QString detail = reason_text(file_text(error.detail()));
  switch (error.fault()) {
    case import_fault::cannot_open:
      return QStringLiteral("を開けません（%1）。").arg(detail);
    case import_fault::malformed:
      // Only a detail of exactly "UTF-16" gets its own advice; other malformed details are shown
      // through reason_text.
      if (detail == QStringLiteral("UTF-16"))
        return QStringLiteral("は UTF-16 の表です。UTF-8 かシフト JIS のテキスト（タブ区切りかカンマ区切り）で保存してください。");
      return QStringLiteral("を読めません（%1）。").arg(detail);
    case import_fault::duplicate_sample:
      return QStringLiteral("に同じサンプル ID が二度あります。");
    case import_fault::multi_allelic:
      return QStringLiteral("の部位のアレルは %1 個です。座位を 染色体:位置:REF:ALT で指定するとその ALT を"
                            "読み込みます（ほかの ALT の保有者は不明）。bcftools norm -m- で先に分けることもできます。")
          .arg(detail);
    case import_fault::not_diploid:
      // The raw detail, not its translation, is compared: "1" means one allele per call, a haploid
      // genotype; any other allele count is shown as it is.
      if (error.detail() == "1")
        return QStringLiteral("の遺伝子型は半数体です（男性の X 染色体？）。コマンドラインの "
                              "velmora-cli import --haploid unknown で不明として読み込めます。");
      return QStringLiteral("の遺伝子型のアレルは %1 個です。読み込めるのは二倍体の遺伝子型だけです。").arg(detail);
    case import_fault::bad_allele:
      return QStringLiteral("の遺伝子型が、部位にないアレル %1 を指しています。").arg(detail);
    case import_fault::no_genotypes:
      // The detail "dosages" marks a site with only the imputed GP or DS fields and no GT.
      if (error.detail() == "dosages")
        return QStringLiteral("の部位には GT がなく、補完の GP・DS だけです。コマンドラインの "
                              "velmora-cli import --hard-call-threshold で読み込めます。");
      return QStringLiteral("の部位に GT（遺伝子型）がありません。");
    case import_fault::build_needed:
      return QStringLiteral("のこの X 染色体の位置が偽常染色体領域かどうかはゲノムのビルドによります。"
                            "コマンドラインの velmora-cli import --build 37 または 38 で読み込めます。");
    case import_fault::duplicate_locus:
      return QStringLiteral("に同じ名前の部位が二つあります。");
    case import_fault::locus_not_found:
      return QStringLiteral("にこの名前の部位（ID、ID のない部位では 染色体:位置）がありません。");
    case import_fault::too_few_loci:
      return QStringLiteral("に見つかった部位は %1 個です。2 座位以上が必要です。").arg(detail);
    case import_fault::too_many_loci:
      return QStringLiteral("に見つかった部位は %1 個です。16 座位までです。範囲を狭めてください。").arg(detail);
    case import_fault::bed_magic:
      return QStringLiteral("は SNP 順の PLINK 1 .bed ではありません（先頭は 6c 1b 01 のはずです）。");
    case import_fault::bed_size:
      return QStringLiteral("の大きさが .bim と .fam に合いません（%1）。").arg(detail);
    case import_fault::missing_column: {
      const QStringList f = detail.split(QLatin1Char('|'));
      return QStringLiteral("の見出しに列「%1」がありません（見出しの列: %2）。").arg(f.value(0), f.value(1));
    }
    case import_fault::duplicate_table_id:
      return QStringLiteral("に同じサンプル ID が二度あります。");
    case import_fault::no_matching_ids: {
      const QStringList f = detail.split(QLatin1Char('|'));
      return QStringLiteral("のどの ID もコホートのサンプルではありません（表の ID: %1 …、コホートのサンプル: %2 …）。")
          .arg(f.value(0), f.value(1));
    }
    case import_fault::no_subjects:
      return QStringLiteral("を当てると、書き込む個体が一人も残りません。");
    case import_fault::name_too_long:
      return QStringLiteral("の行が %1 バイトになります（1 行は 78 バイトまでです）。").arg(detail);
    case import_fault::not_cp932:
      return QStringLiteral("の「%1」はシフト JIS（コードページ 932）にない文字です。").arg(detail);
    case import_fault::bad_target: {
      const QStringList f = detail.split(QLatin1Char('|'));
      // Fewer than three '|' fields means the pattern holds a letter other than 0, 1 or *;
      // otherwise the last three fields of the split are the pattern, its length and the locus
      // count.
      return f.size() < 3 ? QStringLiteral("の標的ハプロタイプ「%1」は、座位ごとに 0、1、* のいずれかです。").arg(detail)
                          : QStringLiteral("の標的ハプロタイプ「%1」は %2 座位分ですが、座位は %3 です。")
                                .arg(f[f.size() - 3], f[f.size() - 2], f.back());
    }
    case import_fault::symbolic_allele:
      return QStringLiteral("の部位のアレル %1 は塩基を表しません（シンボリックアレルか *）。").arg(detail);
    case import_fault::chromosome_absent:
      return QStringLiteral("に染色体 %1 の部位がありません（chr10 と 10 などは同じ染色体とみなします）。"
                            "ファイルの染色体: %2")
          .arg(file_text(error.site()), detail);
    case import_fault::no_locus_by_name:
    case import_fault::no_locus_by_place:
      return QStringLiteral("に、データファイルのどの座位（%1）もありません。").arg(detail);
    case import_fault::status_values: {
      const QStringList f = detail.split(QLatin1Char('|'));
      // Fields from the third on are the unreadable values, joined with 、; the second, when not
      // empty, names a coding that would read them, described by status_coding_text.
      QString text = QStringLiteral("の状態の列に、状態の符号で読めない値があります（%1）。").arg(f.mid(2).join(QStringLiteral("、")));
      if (f.size() > 1 && !f[1].isEmpty()) text += QStringLiteral("符号を「%1」にすれば読めます。").arg(status_coding_text(f[1]));
      return text;
    }
    case import_fault::one_sided_cohort: {
      const QStringList f = detail.split(QLatin1Char('|'));
      // The three fields are the affected, unaffected and unknown counts left once the table is
      // applied.
      return QStringLiteral("を当てると、発症 %1、非発症 %2、不明 %3 です。推定には発症と非発症の両方の個体が必要です。")
          .arg(f.value(0), f.value(1), f.value(2));
    }
    case import_fault::bad_target_allele: {
      const QStringList f = detail.split(QLatin1Char('|'));
      return QStringLiteral("の部位にアレル %1 はありません（アレルは %2）。").arg(f.value(0), f.value(1));
    }
  }
  return QStringLiteral("を読み込めません（%1）。").arg(detail);
}

}  // namespace

// Bytes that are valid UTF-8 are taken as UTF-8, any others as cp932; a plain ASCII text comes out
// the same either way.
QString file_text(const std::string& text) { return is_valid_utf8(text) ? QString::fromStdString(text) : from_cp932(text); }

// Place and particle-led phrase join into one sentence, e.g. ファイル「a.txt」（3 行目）が空です。
QString describe(const input_error& error) { return where(error) + what_is_wrong(error); }
QString describe(const import_error& error) { return where(error) + what_is_wrong(error); }

QString describe(const estimation_error& error) {
  switch (error.fault()) {
    case estimation_fault::too_few_loci:
      return QStringLiteral("座位が 2 つ未満のため推定できません。");
    case estimation_fault::too_many_loci:
      return QStringLiteral("座位が 16 を超えるため推定できません。");
    case estimation_fault::too_many_diplotypes: {
      // Subject 0 stands for the genotype entered in the window; any other number is shown as the
      // nth subject of the data file.
      const QString who = error.subject() == 0
                              ? QStringLiteral("入力された遺伝子型")
                              : QStringLiteral("%1 番目の個体").arg(error.subject());
      return QStringLiteral("%1のディプロタイプが多すぎるため推定できません"
                            "（不明の座位 %2、ヘテロ接合の座位 %3）。")
          .arg(who)
          .arg(error.unknown_loci())
          .arg(error.heterozygous_loci());
    }
    case estimation_fault::unknown_mode:
      return QStringLiteral("データファイルの遺伝形式が DOMINANT、RECESSIVE、GENOTYPE の"
                            "いずれでもないため推定できません。");
    case estimation_fault::code_out_of_range:
      return QStringLiteral("遺伝子型のコードが 0～3 の範囲外です。");
    case estimation_fault::code_count:
      return QStringLiteral("入力された遺伝子型のコードの数が座位の数と合いません。");
    case estimation_fault::no_target:
      return QStringLiteral("データファイルの標的ハプロタイプがすべての座位で * のため（標的が選ばれていません）推定できません。"
                            "スキャンで標的を選び、読み込み直してください。");
  }
  // A value of error.fault() that the switch does not name falls back to the exception's own text.
  return QString::fromStdString(error.what());
}

QString describe(const numeric_error& error) {
  return QStringLiteral("数値計算を続けられませんでした（%1）。").arg(QString::fromStdString(error.what()));
}

QString describe(const output_error& error) {
  return QStringLiteral("ファイル「%1」を書き込めませんでした（%2）。")
      .arg(from_cp932(error.file()), QString::fromStdString(error.reason()));
}

// The handlers are tried in order, so the library's own error types are matched before the
// std::exception catch-all, and anything not derived from std::exception lands in catch (...) with
// a generic text.
QString describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const input_error& error) {
    return describe(error);
  } catch (const estimation_error& error) {
    return describe(error);
  } catch (const numeric_error& error) {
    return describe(error);
  } catch (const output_error& error) {
    return describe(error);
  } catch (const import_error& error) {
    return describe(error);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("メモリが足りないため計算できませんでした。");
  } catch (const std::exception& error) {
    return QStringLiteral("予期しないエラーが発生しました（%1）。").arg(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    return QStringLiteral("予期しないエラーが発生しました。");
  }
}

QString control_table_unreadable(const input_error& error) {
  return QStringLiteral("表現型の一覧 control.txt を読めません。作業フォルダに control.txt を"
                        "置いてから起動し直してください。\n") +
         describe(error);
}

QString control_table_without_entries() {
  return QStringLiteral("control.txt に表現型の行（表現型名、データファイル名、推定値ファイル名を"
                        "タブで区切った行）がありません。");
}

QString phenotype_refused(const input_error& error) {
  return QStringLiteral("この表現型は選択できません。\n") + describe(error);
}

QString locus_tip(const QString& name, const QString& first_allele, const QString& second_allele) {
  // An empty second allele shows only the first: rs1208 with alleles A and empty gives rs1208（アレル
  // A）, with A and G gives rs1208（アレル A/G）.
  const QString alleles =
      second_allele.isEmpty() ? first_allele : first_allele + QLatin1Char('/') + second_allele;
  return QStringLiteral("%1（アレル %2）").arg(name, alleles);
}

QString calculation_failed(const QString& reason) {
  return QStringLiteral("リスクを算出できませんでした。\n") + reason;
}

QString genotype_not_a_choice(const QString& locus, const QString& text) {
  return QStringLiteral("座位 %1 の遺伝子型「%2」は選択肢にありません。先頭の数字は 0～3 です。一覧から選ぶか、"
                        "選択肢の数字だけを入力してください。")
      .arg(locus, text);
}

QString genotype_not_a_choice_tip() {
  return QStringLiteral("この入力は選択肢にありません（先頭の数字で計算し、英字は 0 とします）。一覧から選ぶか、"
                        "選択肢の数字を入力してください。");
}

QString genotype_used(const QString& named_genotype) {
  return QStringLiteral("使用した遺伝子型：") + named_genotype;
}

QString named_diplotype(const QString& name, const QString& phenotype_class, double probability, bool alone) {
  const QString named = name + QLatin1Char(' ') + phenotype_class;
  // A diplotype that is the only candidate shows no probability; otherwise the probability gets
  // four decimals, e.g. 0.25 shows as （確率 0.2500）.
  return alone ? named : named + QStringLiteral("（確率 %1）").arg(probability, 0, 'f', 4);
}

QString allele_table_refused(const input_error& error) {
  return QStringLiteral("アレル表を使えません。アレル名と表現型クラスなしで計算します。\n") + describe(error);
}

QString estimates_not_written(const output_error& error) {
  return QStringLiteral("推定値ファイルは書き込まれていません。結果は表示し、印刷用に記録しました。\n") +
         describe(error);
}

QString progress_title() { return QStringLiteral("計算中…"); }

QString progress_stage(run_stage stage, int step) {
  // Step 0 means no stage has reported yet, so the bare title is shown; any stage other than
  // em_steps is described as the confidence-interval trials.
  if (step == 0) return progress_title();
  return stage == run_stage::em_steps ? QStringLiteral("EM 推定（%1 回目）").arg(step)
                                      : QStringLiteral("信頼区間（%1 回目の試算）").arg(step);
}

QString no_printer() {
  return QStringLiteral("プリンタが見つかりません。印刷プレビューを表示するか、PDF ファイルとして"
                        "保存できます。");
}

QString preview_button() { return QStringLiteral("印刷プレビュー"); }
QString save_pdf_button() { return QStringLiteral("PDF に保存"); }
QString cancel_button() { return QStringLiteral("キャンセル"); }
QString cancelling() { return QStringLiteral("取り消し中…（処理の終わりを待っています）"); }
QString save_pdf_title() { return QStringLiteral("PDF として保存"); }

QString pdf_not_written(const QString& path) {
  return QStringLiteral("PDF ファイル「%1」を書き込めませんでした。").arg(path);
}

QString charts_button() { return QStringLiteral("グラフ"); }

QString charts_title(const QString& calculation) {
  return calculation.isEmpty() ? QStringLiteral("グラフ") : QStringLiteral("グラフ - %1").arg(calculation);
}

QString nothing_to_chart() {
  return QStringLiteral("グラフにする計算結果がまだありません。遺伝子型を選んで「リスク算出」を押してください。");
}

QString more_bars_than_shown(int shown, int total) {
  return QStringLiteral("（上位 %1 件を表示、全 %2 件）").arg(shown).arg(total);
}

QString frequency_axis() { return QStringLiteral("頻度"); }
QString probability_axis() { return QStringLiteral("発症確率"); }
QString diplotype_probability_axis() { return QStringLiteral("ディプロタイプ形頻度"); }
QString penetrance_legend() { return QStringLiteral("推定値と 95%信頼区間"); }
QString keyed_in_risk_label() { return QStringLiteral("遺伝子型が指定された検体"); }
QString penetrance_class(int c) { return QStringLiteral("クラス %1").arg(c); }
QString save_png_button() { return QStringLiteral("PNG に保存"); }
QString close_button() { return QStringLiteral("閉じる"); }
QString save_png_title() { return QStringLiteral("グラフを PNG として保存"); }
QString save_charts_pdf_title() { return QStringLiteral("グラフを PDF として保存"); }

QString file_not_written(const QString& path) {
  return QStringLiteral("ファイル「%1」を書き込めませんでした。").arg(path);
}

QString import_summary(const import_counts& counts, bool from_table) {
  // The kept count is the sum of the affected, unaffected and unknown subjects; e.g. 10, 12 and 3
  // make 25 out of samples_read.
  const std::size_t kept = counts.affected + counts.unaffected + counts.unknown;
  QString text = QStringLiteral("サンプル %1 件を読み込み、%2 件を採用").arg(counts.samples_read).arg(kept);
  if (from_table) text += QStringLiteral("、表現型の表に行のないもの %1 件を除外").arg(counts.without_phenotype);
  text += QLatin1Char('\n');
  // Table IDs missing from the cohort are reported only for a table import and only when there is
  // at least one.
  if (from_table && counts.table_ids_elsewhere > 0)
    text += QStringLiteral("表現型の表の ID のうち %1 件はコホートのサンプルではありません\n")
                .arg(counts.table_ids_elsewhere);
  return text + QStringLiteral("個体: 発症 %1、非発症 %2、不明 %3\n")
                    .arg(counts.affected)
                    .arg(counts.unaffected)
                    .arg(counts.unknown);
}

QString locus_warnings(const locus_summary& locus) {
  QStringList warnings;
  if (locus.monomorphic) warnings << QStringLiteral("対象者の中で単一アレル");
  // missing_rate and high_missing_rate are fractions shown as percentages: 0.234 shows as 23.4%,
  // the threshold with no decimals.
  if (locus.mostly_missing)
    warnings << QStringLiteral("欠測が %1%（%2% 超）")
                    .arg(100.0 * locus.missing_rate, 0, 'f', 1)
                    .arg(100.0 * high_missing_rate, 0, 'f', 0);
  return warnings.join(QStringLiteral("、"));
}

QString cohort_imported(const QString& cohort, const QString& phenotype, const QStringList& loci,
                        const import_counts& counts, const QString& data_file) {
  return QStringLiteral("コホート「%1」から表現型「%2」を読み込みました（データファイル %3）。\n"
                        "座位 %4 個: %5\n個体: 発症 %6、非発症 %7、不明 %8\n"
                        "遺伝子型を選んで「リスク算出」を押してください。\n")
      .arg(cohort, phenotype, data_file)
      .arg(loci.size())
      .arg(loci.join(QStringLiteral("、")))
      .arg(counts.affected)
      .arg(counts.unaffected)
      .arg(counts.unknown);
}

QString calculation_basis(const risk_outcome& outcome, const std::vector<std::string>& class_labels) {
  const risk_report& report = outcome.report;
  // case_share is printed with four decimals; the line corrected to the prevalence follows only
  // when population estimates exist.
  QString text = QStringLiteral("対象者での値（発症の割合 %1）").arg(case_share(report), 0, 'f', 4);
  if (const std::optional<population_values>& p = outcome.population_estimates)
    text += QStringLiteral("\n有病率 %1 に補正した発症確率 = %2 (%3 - %4)")
                .arg(p->prevalence)
                .arg(p->risk, 0, 'f', 4)
                .arg(p->risk_interval[0], 0, 'f', 4)
                .arg(p->risk_interval[1], 0, 'f', 4);
  // When the target haplotype's frequency is not reported, a line says the target is not seen
  // among the data file's subjects.
  if (!is_reported(target_frequency(report)))
    text += QStringLiteral("\n標的ハプロタイプはデータファイルの対象者に見られません");
  // Classes run up to the model's class count but stop at the labels given, so a short label list
  // hides later classes; each class that is not informed adds a line, marked 推定不能 when not
  // estimable and 注意（少数） otherwise, with its expected subject count to two decimals.
  for (std::size_t c = 0; c < model_class_count(report.model.mode) && c < class_labels.size(); ++c) {
    const class_support support = support_of(report.classes[c]);
    if (support == class_support::informed) continue;
    text += QStringLiteral("\n%1：「%2」の群の対象者は期待値 %3 人")
                .arg(support == class_support::not_estimable ? QStringLiteral("推定不能")
                                                             : QStringLiteral("注意（少数）"))
                .arg(from_cp932(class_labels[c]))
                .arg(report.classes[c].subjects, 0, 'f', 2);
  }
  return text;
}

// Checks every class of the model, unlike calculation_basis, which stops at the labels; returns
// true as soon as one class is not informed.
bool basis_warns(const risk_outcome& outcome) {
  const risk_report& report = outcome.report;
  for (std::size_t c = 0; c < model_class_count(report.model.mode); ++c)
    if (support_of(report.classes[c]) != class_support::informed) return true;
  return false;
}

QString prevalence_label() { return QStringLiteral("有病率（空欄：補正なし）"); }

QString prevalence_refused(const QString& text) {
  return QStringLiteral("有病率は 0 より大きく 1 より小さい数で入力してください（入力：%1）").arg(text);
}

}  // namespace WFA::messages
