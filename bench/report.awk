# The tables of docs/performance.md: the rows of bench/report.table, each
# from the figures of bench/run.sh (lines "figure subject value round").
#   awk -v data=FIGURES -f bench/report.awk bench/report.table
function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j > 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function num(v) { return v >= 100 ? sprintf("%.0f", v) : v >= 10 ? sprintf("%.1f", v) : v >= 1 ? sprintf("%.2f", v) : sprintf("%.3g", v) }
# "median [low-high]" of figure f for subject s; "-" when not measured.
function cell(f, s,   n, i, a, lo, hi) {
    n = 0
    for (i = 1; i <= rows; i++) if (F[i] == f && S[i] == s) a[++n] = V[i]
    if (!n) return "-"
    lo = hi = a[1]
    for (i = 1; i <= n; i++) { if (a[i] < lo) lo = a[i]; if (a[i] > hi) hi = a[i] }
    M[f, s] = median(a, n)
    return n == 1 ? num(M[f, s]) : num(M[f, s]) " [" num(lo) "-" num(hi) "]"
}
# The ratio s1 / s2 of each round, as "median [low-high]".
function ratio(f, s1, s2,   i, j, n, a, lo, hi) {
    n = 0
    for (i = 1; i <= rows; i++) if (F[i] == f && S[i] == s1)
        for (j = 1; j <= rows; j++) if (F[j] == f && S[j] == s2 && R[j] == R[i] && V[j] > 0) a[++n] = V[i] / V[j]
    if (!n) return "-"
    lo = hi = a[1]
    for (i = 1; i <= n; i++) { if (a[i] < lo) lo = a[i]; if (a[i] > hi) hi = a[i] }
    Q = median(a, n)
    return n == 1 ? num(Q) : num(Q) " [" num(lo) "-" num(hi) "]"
}
# One row: what, Kelvane, the reference, the ratio, the target and whether
# the median meets it (op: ">=" or "<=", on the ratio when by_ratio).
function row(what, f, ref, refname, by_ratio, op, goal, unit,   k, rv, q, v, met) {
    k = cell(f, "kelvane")
    if (k == "-" && (ref == "" || cell(f, ref) == "-"))
        return  # not measured here: the system call count by perf or by /proc, say
    rv = ref == "" ? "-" : cell(f, ref) " (" refname ")"
    q = ref == "" ? "-" : ratio(f, "kelvane", ref)
    if (op == "") { met = ""; goal_text = "-" }
    else {
        v = by_ratio ? Q : M[f, "kelvane"]
        if (k == "-" || (by_ratio && q == "-")) met = "not measured"
        else met = (op == ">=" ? v >= goal : v <= goal) ? "met" : "**not met**"
        goal_text = (by_ratio ? "ratio " : "") op " " goal unit
    }
    printf "%s| %s | %s | %s | %s | %s | %s |\n", pending, what, k, rv, q, goal_text, met
    pending = ""
}
# A section is printed with its first measured row: none, no section.
function head(title, text) {
    pending = sprintf("\n## %s\n\n%s\n\n| figure | Kelvane | reference | ratio | target | |\n|---|---|---|---|---|---|\n", title, text)
}
BEGIN {
    while ((getline line < data) > 0) { split(line, p, " "); rows++; F[rows] = p[1]; S[rows] = p[2]; V[rows] = p[3]; R[rows] = p[4] }
    FS = "|"
}
/^# / { next }
/^#\|/ { head($2, $3); next }
{ row($1, $2, $3, $4, $5 + 0, $6, $7 + 0, $8) }
