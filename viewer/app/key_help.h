// The keys a reader uses, in the words the reader is shown: one table, from which the
// viewer's --help and the TOUCHES section of marqelot(1) are both made (man/key_table.cpp
// writes the page's part at build time), so that neither can leave a key out.
//
// Texts are UTF-8 (they reach the host only); names of keys are written as on a French
// keyboard's caps where they have one (Entrée, Échap, Fin, Maj, Suppr, Inser), and as on the
// key itself otherwise.
#pragma once

#include <span>
#include <string_view>

namespace viewer {

struct KeyHelp {
  std::string_view keys;    // the keys, as the reader presses them
  std::string_view action;  // what they do
};

struct KeyHelpGroup {
  std::string_view title;  // where the keys act
  std::span<const KeyHelp> rows;
};

inline constexpr KeyHelp kPageKeys[] = {
    {"↑ ↓", "une ligne plus haut, plus bas"},
    {"PgUp PgDn", "une page plus haut, plus bas"},
    {"Home Fin", "la première, la dernière ligne du chapitre"},
    {"← →", "la page d'une colonne vers la gauche, vers la droite"},
    {"Tab", "le lien suivant"},
    {"Maj+Tab", "le lien précédent (Retour arrière aussi)"},
    {"Entrée", "suivre le lien choisi"},
    {"Échap", "revenir au chapitre d'où l'on vient ; fermer une note"},
    {"Maj+↑ Maj+↓", "le chapitre précédent, le suivant, quand le chapitre les nomme"},
    {"F1", "le chapitre d'aide du livre (Aide/Help)"},
    {"F2 à F10", "le chapitre de ce nom (F2 ... F10), quand le livre en a un"},
    {"une lettre", "le chapitre qui a ce caractère pour nom (de ! à ª ; la casse compte)"},
    {"Ctrl+Home", "le sommaire, l'historique vidé"},
    {"Ctrl+PgDn", "l'index de tous les chapitres"},
    {"Ctrl+PgUp", "l'historique des chapitres quittés"},
    {"Ctrl+F", "chercher un texte dans le chapitre (casse et accents ne comptent pas)"},
    {"Ctrl+G", "l'endroit suivant, repris au début du chapitre après la fin"},
    {"Ctrl+R", "l'endroit précédent, repris à la fin du chapitre après le début"},
    {"Ctrl+B",
     "chercher dans tout le livre : les chapitres qui ont le texte, combien de fois, et leur "
     "première ligne qui l'a"},
    {"F12", "revenir où l'on était à la dernière lecture du livre"},
    {"Alt+I", "le titre, l'auteur, la date et le nombre de lignes du chapitre"},
    {"Alt+P", "imprimer le chapitre, s'il est imprimable : sur l'imprimante ou dans un fichier"},
    {"Alt+F1", "la page en couleur ou en noir et blanc"},
    {"Alt+X", "quitter, puis O pour confirmer"},
    {"Ctrl+Z", "suspendre le lecteur, le terminal rendu ; fg le reprend"},
};

inline constexpr KeyHelp kMouseKeys[] = {
    {"la molette", "trois lignes par cran ; dans une liste, le repère"},
    {"un clic gauche", "suivre le lien cliqué ; un bouton de la barre du bas"},
    {"un clic droit", "revenir, comme Échap"},
};

inline constexpr KeyHelp kListKeys[] = {
    {"↑ ↓ PgUp PgDn Home Fin", "déplacer le repère"},
    {"Entrée", "ouvrir le chapitre choisi"},
    {"Échap", "fermer la liste"},
};

inline constexpr KeyHelp kFieldKeys[] = {
    {"← → Home Fin", "déplacer le curseur"},
    {"Suppr, Retour arrière", "effacer le caractère sous le curseur, avant lui"},
    {"Inser", "insérer ou remplacer"},
    {"Entrée", "valider"},
    {"Échap", "renoncer"},
};

inline constexpr KeyHelpGroup kKeyHelp[] = {
    {"Dans la page", kPageKeys},
    {"À la souris", kMouseKeys},
    {"Dans les listes (index, historique, recherche)", kListKeys},
    {"Dans une boîte de saisie (texte cherché, nom de fichier)", kFieldKeys},
};

}  // namespace viewer
