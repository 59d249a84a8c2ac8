# bench/idle_measure.sh's lines as figures for bench/run.sh: each line
# "WHAT: N wake-ups a second, P% of one core (...)" gives two, named by
# WHAT as a whole (the watched session's line starts as the unwatched
# one's does).
BEGIN { FS = ": " }
$1 == "local session at a prompt" { which = "idle_local" }
$1 == "remote caller at a prompt" { which = "idle_remote" }
$1 == "remote caller at a prompt, watched" { which = "idle_watched" }
which != "" {
    split($2, v, " ")
    sub(/%$/, "", v[5])
    printf "%s_wakeups_per_s kelvane %s\n%s_core_percent kelvane %s\n", which, v[1], which, v[5]
    which = ""
}
