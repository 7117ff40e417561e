#pragma once
// TfrmGrupo: one of the small registers (see uCadastroSimples.h).
#include "backoffice/uCadastroSimples.h"
