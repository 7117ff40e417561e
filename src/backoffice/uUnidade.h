#pragma once
// TfrmUnidade: one of the small registers (see uCadastroSimples.h).
#include "backoffice/uCadastroSimples.h"
