# One phenotype's results table as lines of the long table: sample_id, phenotype, risk, lower,
# upper, status, the columns found by their names in the header.
#   awk -F'\t' -v phenotype=NAME -f long_table.awk TABLE
BEGIN { OFS = "\t" }
NR == 1 {
  for (i = 1; i <= NF; ++i) column[$i] = i
  next
}
{
  print $column["sample_id"], phenotype, $column["risk"], $column["lower"], $column["upper"],
        $column["status"]
}
