// What is wrong with a request of the levels page, said in the page's own
// words: its controls by their labels (Black, White, Gamma, Output black,
// Output white, Clip dark end and light end) and the ranges the server
// takes.
#ifndef ZUZUVIZ_CLI_SERVE_PAGE_WORDS_H
#define ZUZUVIZ_CLI_SERVE_PAGE_WORDS_H

#include <zuzuviz/toolbox.h>

#include <optional>
#include <string>

#include "cli/serve/levels_recipe.h"

namespace zuzuviz::cli {

// The first value of `recipe` out of range (of the master, then of the
// channels' levels for a recipe of levels or of the clips for an automatic
// one), or none.
std::optional<std::string> RecipeFaultInPageWords(const LevelsRecipe& recipe);

// A toolbox status as the page says it.
std::string StatusInPageWords(zuzuviz_status status);

}  // namespace zuzuviz::cli

#endif
