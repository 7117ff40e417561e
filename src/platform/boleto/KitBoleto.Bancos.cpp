// Free field (positions 20-44 of the bar code) and "nosso número" of each
// bank carried, from the banks' published collection layouts for the
// registered portfolio ("cobrança registrada"). The general bar code and
// the digit line are common to every bank (KitBoleto.cpp).
#include "platform/boleto/KitBoletoInterno.h"

namespace pdv::boleto::interno {

namespace {

const QString kAgencia = QStringLiteral("Agência (Cedente.Agencia)");
const QString kConta = QStringLiteral("Conta (Cedente.Conta)");
const QString kCodigoCedente = QStringLiteral("Código do cedente (Cedente.CodigoCedente)");
const QString kConvenio = QStringLiteral("Convênio (Cedente.Convenio)");
const QString kModalidade = QStringLiteral("Modalidade (Cedente.Modalidade)");
const QString kCarteira = QStringLiteral("Carteira (Titulo.Carteira)");
const QString kNossoNumero = QStringLiteral("Nosso número (Titulo.NossoNumero)");

QString N(int v) { return QString::number(v); }

// Banco do Brasil, "Especificações técnicas para confecção de boleto de
// pagamento do Banco do Brasil":
//  - convênio of 7 digits (numbering from 1.000.000): free field
//    "000000" + convênio (7) + sequence (10) + carteira (2); the nosso
//    número is convênio + sequence (17 digits) and carries no check digit.
//  - convênio of 6 digits: free field convênio (6) + sequence (5) +
//    agência (4) + conta (8) + carteira (2); nosso número convênio +
//    sequence (11) with a modulus 11 digit. We compute that digit with
//    weights 9..2 from the right and the remainder itself as the digit
//    (10 printed as "X"), which is how we know the bank's rule; it is
//    only printed, the bar code does not carry it.
// Other BB variants (4-digit convênio, 17-digit free nosso número of
// service 21) are not carried.
CampoBanco BancoDoBrasil(const TKitBoleto& b, const TKitTitulo& t) {
    QString conv;
    for (QChar c : b.Cedente.Convenio)
        if (c.isDigit()) conv += c;
    if (conv.isEmpty()) Digitos({}, 7, kConvenio);  // raises "não informado"
    const QString carteira = Digitos(t.Carteira, 2, kCarteira);
    if (conv.size() == 7) {
        const QString seq = Digitos(t.NossoNumero, 10, kNossoNumero);
        return {QStringLiteral("000000") + conv + seq + carteira, conv + seq};
    }
    if (conv.size() == 6) {
        const QString seq = Digitos(t.NossoNumero, 5, kNossoNumero);
        const QString agencia = Digitos(b.Cedente.Agencia, 4, kAgencia);
        const QString conta = Digitos(b.Cedente.Conta, 8, kConta);
        const QString nn = conv + seq;
        int soma = 0, peso = 9;
        for (int i = nn.size() - 1; i >= 0; --i) {
            soma += nn[i].digitValue() * peso;
            peso = peso == 2 ? 9 : peso - 1;
        }
        const int r = soma % 11;
        const QString dv = r == 10 ? QStringLiteral("X") : N(r);
        return {conv + seq + agencia + conta + carteira, nn + u'-' + dv};
    }
    throw BoletoError(QStringLiteral("O campo %1 do Banco do Brasil deve ter 6 ou 7 dígitos (informado: \"%2\").")
                          .arg(kConvenio, b.Cedente.Convenio.trimmed())
                          .toStdString());
}

// Bradesco, "Boleto de pagamento Bradesco - layout do código de barras":
// free field agência (4) + carteira (2) + nosso número (11) + conta (7)
// + "0". Nosso número digit: modulus 11 base 7 over carteira + nosso
// número; remainder 0 gives "0", remainder 1 gives "P", else 11 - r.
CampoBanco Bradesco(const TKitBoleto& b, const TKitTitulo& t) {
    const QString agencia = Digitos(b.Cedente.Agencia, 4, kAgencia);
    const QString carteira = Digitos(t.Carteira, 2, kCarteira);
    const QString nn = Digitos(t.NossoNumero, 11, kNossoNumero);
    const QString conta = Digitos(b.Cedente.Conta, 7, kConta);
    const int r = SomaModulo11(carteira + nn, 7) % 11;
    const QString dv = r == 0 ? QStringLiteral("0") : r == 1 ? QStringLiteral("P") : N(11 - r);
    return {agencia + carteira + nn + conta + u'0', carteira + u'/' + nn + u'-' + dv};
}

// Itaú, "Itaú cobrança - código de barras": free field carteira (3) +
// nosso número (8) + DAC (1) + agência (4) + conta (5) + DAC (1) + "000".
// DAC of the nosso número: modulus 10 over agência + conta + carteira +
// nosso número, except the portfolios 126, 131, 146, 150 and 168 where
// only carteira + nosso número enter. DAC of agência/conta: modulus 10.
CampoBanco Itau(const TKitBoleto& b, const TKitTitulo& t) {
    const QString carteira = Digitos(t.Carteira, 3, kCarteira);
    const QString nn = Digitos(t.NossoNumero, 8, kNossoNumero);
    const QString agencia = Digitos(b.Cedente.Agencia, 4, kAgencia);
    const QString conta = Digitos(b.Cedente.Conta, 5, kConta);
    static const QStringList kCarteirasSemConta{"126", "131", "146", "150", "168"};
    const QString baseDac = kCarteirasSemConta.contains(carteira) ? carteira + nn : agencia + conta + carteira + nn;
    const QString dacNn = N(Modulo10(baseDac));
    const QString dacConta = N(Modulo10(agencia + conta));
    return {carteira + nn + dacNn + agencia + conta + dacConta + QStringLiteral("000"),
            carteira + u'/' + nn + u'-' + dacNn};
}

// Modulus 11, weights 2..9, 11 - r with results above 9 giving 0: the
// digit rule of the Caixa SIGCB layout.
int Dv11Caixa(const QString& d) {
    const int dv = 11 - SomaModulo11(d) % 11;
    return dv > 9 ? 0 : dv;
}

// Caixa, SIGCB "Leiaute de código de barras" (beneficiary code of 6
// digits): free field beneficiário (6) + its DV (1) + nosso número
// positions 3-5 (3) + constant 1 (1 = registered) + positions 6-8 (3) +
// constant 2 (4 = issued by the beneficiary) + positions 9-17 (9) + DV of
// the free field (1). The nosso número has 17 positions: "14" (registered,
// issued by the beneficiary) + a 15-digit sequence, with a modulus 11 DV.
// The newer 7-digit beneficiary code has a different free field and is not
// carried.
CampoBanco Caixa(const TKitBoleto& b, const TKitTitulo& t) {
    const QString cod = Digitos(b.Cedente.CodigoCedente, 6, kCodigoCedente);
    const QString seq = Digitos(t.NossoNumero, 15, kNossoNumero);
    const QString nn17 = QStringLiteral("14") + seq;
    const QString livre24 = cod + N(Dv11Caixa(cod)) + seq.mid(0, 3) + u'1' + seq.mid(3, 3) + u'4' + seq.mid(6, 9);
    return {livre24 + N(Dv11Caixa(livre24)), QStringLiteral("14/") + seq + u'-' + N(Dv11Caixa(nn17))};
}

// Santander, "Layout do código de barras - cobrança": free field "9" +
// beneficiary code (7) + nosso número (12 + DV) + IOF (1; "0" for every
// payee but insurers) + carteira (3, e.g. 101 = registered). Nosso número
// DV: modulus 11 weights 2..9; remainders 0 and 1 give 0, 10 gives 1.
CampoBanco Santander(const TKitBoleto& b, const TKitTitulo& t) {
    const QString cod = Digitos(b.Cedente.CodigoCedente, 7, kCodigoCedente);
    const QString nn = Digitos(t.NossoNumero, 12, kNossoNumero);
    const QString carteira = Digitos(t.Carteira, 3, kCarteira);
    const int r = SomaModulo11(nn) % 11;
    const int dv = r < 2 ? 0 : r == 10 ? 1 : 11 - r;
    return {u'9' + cod + nn + N(dv) + u'0' + carteira, nn + u'-' + N(dv)};
}

// Sicoob, "Leiaute do boleto de cobrança Sicoob": free field carteira (1)
// + cooperativa (4) + modalidade (2) + código do cliente (7) + nosso
// número (7 + DV) + parcela (3, "001": one slip per title). Nosso número
// DV: the digits cooperativa (4) + cliente (10, zero-padded) + nosso
// número (7) weighted 3, 1, 9, 7 repeating from the left; 11 - (sum mod
// 11), with remainders 0 and 1 giving 0.
CampoBanco Sicoob(const TKitBoleto& b, const TKitTitulo& t) {
    const QString carteira = Digitos(t.Carteira, 1, kCarteira);
    const QString coop = Digitos(b.Cedente.Agencia, 4, kAgencia);
    const QString modalidade = Digitos(b.Cedente.Modalidade, 2, kModalidade);
    const QString cliente = Digitos(b.Cedente.CodigoCedente, 7, kCodigoCedente);
    const QString nn = Digitos(t.NossoNumero, 7, kNossoNumero);
    const QString base = coop + cliente.rightJustified(10, u'0') + nn;
    static const int kPesos[4] = {3, 1, 9, 7};
    int soma = 0;
    for (int i = 0; i < base.size(); ++i) soma += base[i].digitValue() * kPesos[i % 4];
    const int r = soma % 11;
    const int dv = r < 2 ? 0 : 11 - r;
    return {carteira + coop + modalidade + cliente + nn + N(dv) + QStringLiteral("001"), nn + u'-' + N(dv)};
}

}  // namespace

CampoBanco MontarCampoBanco(const TKitBoleto& b, const TKitTitulo& t) {
    switch (b.Banco.TipoCobranca) {
    case TKitTipoCobranca::cobBancoDoBrasil: return BancoDoBrasil(b, t);
    case TKitTipoCobranca::cobBradesco: return Bradesco(b, t);
    case TKitTipoCobranca::cobItau: return Itau(b, t);
    case TKitTipoCobranca::cobCaixaEconomica: return Caixa(b, t);
    case TKitTipoCobranca::cobSantander: return Santander(b, t);
    case TKitTipoCobranca::cobBancoobSicoob: return Sicoob(b, t);
    case TKitTipoCobranca::cobNenhum: break;
    }
    throw BoletoError("Banco não suportado para emissão de boletos.");
}

}  // namespace pdv::boleto::interno
