#pragma once
// TfrmPrincipio: one of the small registers (see uCadastroSimples.h).
#include "backoffice/uCadastroSimples.h"
