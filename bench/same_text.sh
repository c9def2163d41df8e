# Sourced by the benchmark scripts: generate, which writes the same text as a book source, as
# plain text or as a Texinfo manual.

# The same text three ways, for CHAPTERS chapters of LINES lines each. The first chapter (the
# book opens on its chapter Sommaire) is
# INTRO lines long (60 unless given), names the middle chapter on its first line (a link in the book, a
# cross-reference in the manual) and is followed by the others in order. Its line 40 starts
# "ZQZQZQ_PAGE" and the middle chapter's first line "ZQZQZQ_CIBLE": letters found nowhere else
# on the screen, so that the book's frontend, which rewrites only the cells that change,
# writes them out whole.
#   generate FORMAT CHAPTERS LINES [INTRO]   (FORMAT: book, text or texinfo)
generate() {
  awk -v format="$1" -v chapters="$2" -v lines="$3" -v intro="${4:-60}" 'BEGIN {
    target = sprintf("C%05d", int((chapters + 1) / 2))
    if (format == "texinfo") {
      print "\\input texinfo\n@setfilename grand.info\n@settitle Grand livre"
      printf "@node Top, C00001, (dir), (dir)\n@top Grand livre\n"
    } else if (format == "book") {
      print "@chapter Sommaire"
    }
    head = "Introduction_du_grand_livre : voir "
    if (format == "book") line(head "\\(" target "\\)")
    else if (format == "texinfo") line(head "@ref{" target "}")
    else line(head target)
    for (k = 2; k <= intro; k++)
      line(sprintf("%s_%d : texte de remplissage pour occuper la fenetre.",
                   k == 40 ? "ZQZQZQ_PAGE" : "Intro_ligne", k))
    close_node()
    for (i = 1; i <= chapters; i++) {
      name = sprintf("C%05d", i)
      if (format == "book") print "@chapter " name
      else if (format == "texinfo") {
        previous = i == 1 ? "Top" : sprintf("C%05d", i - 1)
        following = i == chapters ? "" : sprintf("C%05d", i + 1)
        printf "@node %s, %s, %s, Top\n", name, following, previous
      }
      line(name == target ? "ZQZQZQ_CIBLE, texte de remplissage." \
                          : "Chapitre_" name "_debut, texte de remplissage.")
      for (k = 2; k <= lines; k++) line(sprintf("%s ligne %d : texte de remplissage pour occuper la fenetre.", name, k))
      close_node()
    }
    if (format == "texinfo") print "@bye"
  }
  function line(text) {
    if (format == "texinfo" && !open) { print "@format"; open = 1 }
    print (format == "book" ? "|" : "") text
  }
  function close_node() {
    if (format == "texinfo" && open) { print "@end format"; open = 0 }
  }'
}
