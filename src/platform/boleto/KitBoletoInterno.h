#pragma once
// Pieces shared by the bank layouts and the page drawing of TKitBoleto.
#include "platform/boleto/KitBoleto.h"

#include <QString>

namespace pdv::boleto::interno {

// Digits of a setting or title field, left-padded with zeros to `largura`.
// Blanks, '.', '-' and '/' are dropped (operators type "1234-5" or
// "12.345"); anything else, an empty value or more than `largura` digits
// raises BoletoError naming the field.
QString Digitos(const QString& valor, int largura, const QString& campo);

// Modulus 11 weighted sum, weights 2..`pesoMaximo` from the right.
int SomaModulo11(const QString& digitos, int pesoMaximo = 9);

// Bank code with its check digit as printed in the slip header ("237-2").
QString CodigoBancoComDigito(int numero);

// The 25-position free field of the bar code and the printed "nosso número"
// of the configured bank.
struct CampoBanco {
    QString campoLivre;
    QString nossoNumeroImpresso;
};
CampoBanco MontarCampoBanco(const TKitBoleto& b, const TKitTitulo& t);

// Brazilian money text "1.234,56".

}  // namespace pdv::boleto::interno
