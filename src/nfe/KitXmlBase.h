#pragma once
// Typed values out of the XML tree, shared by the tree readers and the readers
// of the tax authority's answers: typed content of an element, an attribute's
// content, the CNPJ or CPF of a party, the Signature block, and the text
// treatment of a value written into the tree.

#include <cstdint>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFe.Valor.h"
#include "dfe/pcnSignature.h"
#include "nfe/KitXmlDocument.h"
#include "nfe/KitXmlNo.h"

namespace pdv::nfe {

using pdv::dfe::TKitTipoCampo;
using pdv::dfe::TKitValor;

// Typed content of an element (nullptr reads as empty: "", 0, false).
// Raises pdv::dfe::EKitException for tcHor, tcHorCFe and tcDatBol texts whose
// parts are not numbers.
TKitValor ConteudoDoNo(TKitXmlNo ANode, TKitTipoCampo Tipo);
// ConteudoDoNo(ANode, tcStr).AsString() and ConteudoDoNo(ANode, tcInt /
// tcInt64).AsInt64(), read without the intermediate value.
std::string TextoDoNo(TKitXmlNo ANode);
std::int64_t InteiroDoNo(TKitXmlNo ANode, int bits);
// A decimal field's value as ConteudoDoNo(...).AsCurrency() gives it; the
// layout's plain form ("-123.45", up to four places) is read without the
// text's round trip.
pdv::Currency DecimalDoNo(TKitXmlNo ANode, TKitTipoCampo Tipo);
// The attribute's content trimmed; "" for nullptr.
std::string ConteudoDoAtributo(const TKitXmlAttribute* AAttribute);
// The child CNPJ, or CPF when that is blank.
std::string CNPJCPFDoNo(TKitXmlNo ANode);
// Fills URI, DigestValue, SignatureValue and X509Certificate from a Signature
// element (found by local name, any prefix); nullptr does nothing.
void LerAssinaturaDoNo(TKitXmlNo ANode, pdv::dfe::TSignature& Signature);
// Accents removed, blanks collapsed, line breaks (CR LF, CR, LF) to QuebraLinha, trimmed.
std::string TratarTextoCampo(bool RetirarEspacos, const std::string& texto, bool RetirarAcentos,
                             bool TrocarQuebras, const std::string& QuebraLinha);
// "True" when the text lower-cased is "true", "False" otherwise.
std::string NormalizarTextoLogico(const std::string& texto);
// The zero date 1899-12-30.
bool DataVazia(int ano, int mes, int dia);

}  // namespace pdv::nfe
