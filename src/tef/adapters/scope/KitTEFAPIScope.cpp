/*
 * Carries the generic TEF layer's payments, cancellations, administrative operations and PIN pad
 * requests to a TKitTEFScopeAPI object, and brings its events and results back. The constructor
 * wires the events and Inicializar copies the settings across before starting the library. A
 * payment presets answers by state code, starts the operation and runs it, leaving the session for
 * FinalizarTransacao to close with the final status; administrative operations close theirs before
 * returning. Questions raised meanwhile loop through the field rules until the reply is valid or
 * cancelled. InterpretarDadosDaTransacao finally loads the returned data into the last response,
 * whose ConteudoToProperty turns keys into properties.
 */
#include "tef/adapters/scope/KitTEFAPIScope.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/TextoBiblioteca.h"

namespace pdv::tef {

namespace {

using TEScope = TKitTEFAPITiposEntrada;
using VD = TKitTEFAPIValidacaoDado;

int AnoAtual() { return pdv::DecodeDateTime(pdv::Today()).year; }

// The lower bounds also reject the -1 that Num gives for a missing or non-numeric part.
bool HoraValida(int h, int n, int s) { return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60; }
// -1 for a field shorter than the position asked (the callers check the
// length after reading).
int Num(const std::string& d, size_t pos, size_t n)
{
    // The guard is needed because substr throws when the position lies past the end. A field cut
    // short still yields a number: Num("123", 2, 2) reads just "3" and returns 3, which is why the
    // length has to be checked as well.
    return pos >= d.size() ? -1 : int(pdv::StrToIntDef(d.substr(pos, n), -1));
}

// The extra check of a format: a date or time of exactly its digits, "0"/"1",
// or an amount.
bool ChecagemExtra(int formato, const std::string& r)
{
    const bool digitos = pdv::StrIsNumber(r);
    // Integer division drops the last two digits: 2031 / 100 * 100 gives 2000. A two-digit year
    // therefore always lands in the current century, so 45 is read as 2045.
    const int seculo = AnoAtual() / 100 * 100;
    switch (formato) {
    // The reply is day, month, year while DataValida takes year, month, day: "251230" becomes
    // 2030, 12, 25. The digit and length tests come first, so the date check sees complete parts
    // only.
    case 0: return digitos && r.size() == 6 && DataValida(seculo + Num(r, 4, 2), Num(r, 2, 2), Num(r, 0, 2));
    // No year is typed, so the day is judged against the current year's calendar.
    case 1: return digitos && r.size() == 4 && DataValida(AnoAtual(), Num(r, 2, 2), Num(r, 0, 2));
    // Month and year only: the day is filled in as 1, a day that exists in each month. "0528" is
    // checked as the first of May 2028.
    case 2: return digitos && r.size() == 4 && DataValida(seculo + Num(r, 2, 2), Num(r, 0, 2), 1);
    case 3: return digitos && r.size() == 6 && HoraValida(Num(r, 0, 2), Num(r, 2, 2), Num(r, 4, 2));
    case 8: return digitos && r.size() == 8 && DataValida(Num(r, 4, 4), Num(r, 2, 2), Num(r, 0, 2));
    // Same idea as format 2 but with a four-digit year, so the century is not assumed: "052028"
    // gives 2028, 5, 1.
    case 10: return digitos && r.size() == 6 && DataValida(Num(r, 2, 4), Num(r, 0, 2), 1);
    case 12: return digitos && r.size() == 4 && HoraValida(Num(r, 0, 2), Num(r, 2, 2), 0);
    case 13: return r == "0" || r == "1";
    case 14:
    case 15: {
        // Separators and the currency sign are removed before the digit test, and Trim drops the
        // space left behind: "R$ 1.234,56" becomes " 123456", then "123456", and passes.
        std::string v = r;
        for (const char* t : {",", ".", "R$"}) v = pdv::ReplaceAll(v, t, "");
        return pdv::StrIsNumber(pdv::Trim(v));
    }
    default: return true;
    }
}

// These are the two formats for which DefinicaoCampoScope sets OcultarDadosDigitados. Keep both
// places in step: a hidden format missing here would have its rejected text repeated in the error
// message on all screens.
bool Oculto(int formato) { return formato == 5 || formato == 11; }

std::string DesescaparScope(const std::string& v)
{
    // The escapes are resolved before the character set is converted, so that accented bytes
    // written as escapes are turned into UTF-8 as well.
    TKitInformacao i;
    i.SetAsString(v);
    return pdv::Windows1252ToUtf8(i.AsBinary());
}

}  // namespace

// The text has no separator or padding: 12.34 gives "1234" and 0.05 gives "5".
std::string CentavosScope(Currency Valor)
{
    // The amount has four decimals: times 100 it has two, so the rounding to
    // two places changes nothing and the cents are the truncated value.
    return std::to_string(Valor.toCents(pdv::Rounding::Truncate));
}

// ---- response --------------------------------------------------------------

std::vector<TKitTEFChaveCartao> TKitTEFRespScope::ChavesDadosCartao() const
{
    // These keys must match the stored ones character for character. They are the same fields that
    // ConteudoToProperty reads as the card number and, in the other two cases, as the expiry date.
    return {{"mask1-$00000001", TKitTEFDadoCartao::NumeroCartao},
            {"mask1-$00000020", TKitTEFDadoCartao::Omitir},
            {"mask4-$00000002", TKitTEFDadoCartao::Omitir}};
}

void TKitTEFRespScope::ConteudoToProperty()
{
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    Debito = Credito = Digitado = false;
    TaxaServico = {};
    DataHoraTransacaoCancelada = 0;
    // Date and time arrive in separate fields and are joined below, so both parts must start at
    // zero or a leftover day or hour would mix into the new value.
    DataHoraTransacaoLocal = 0;
    for (int i = 0; i < Conteudo().Count(); ++i) {
        TKitTEFLinha& linha = Conteudo().Linha(i);
        const std::string chave = linha.Chave();
        const TKitInformacao& inf = linha.Informacao();
        const std::string& v = inf.AsString();
        // Result fields: "maskN-$XXXXXXXX".
        if (chave.size() > 7 && chave.compare(0, 4, "mask") == 0 && chave[4] >= '1' && chave[4] <= '4' &&
            chave[5] == '-' && chave[6] == '$') {
            // The condition above has already limited this character to 1 to 4. The same bit means
            // different things per group: bit 1 is the card number in group 1 but the cancelled
            // NSU in group 2.
            const int m = chave[4] - '0';
            uint32_t bit = 0;
            try {
                // Reads the part after "$" as hexadecimal: "mask1-$00000100" gives 0x100, the
                // authorization code. Text that is not a hexadecimal number makes stoul throw, and
                // that line is then skipped.
                bit = uint32_t(std::stoul(chave.substr(7), nullptr, 16));
            } catch (...) {
                continue;
            }
            if (m == 1) {
                switch (bit) {
                case 0x00000001: SetPAN(v); break;
                case 0x00000002: ValorTotal = inf.AsFloat(); break;
                case 0x00000004: NSU_TEF = v; break;
                // The whole part holds the day and the fraction the time. Keeping the floor here,
                // and the fraction in the date case below, lets the two fields arrive in either
                // order.
                case 0x00000008: DataHoraTransacaoLocal = std::floor(DataHoraTransacaoLocal) + inf.AsTime(); break;
                case 0x00000010: {
                    const std::string d = pdv::Trim(v);
                    // The field is month then day without a year, so "1225" becomes 25 December of
                    // the current year. Both parts are read before the length test, which Num
                    // tolerates.
                    const int mes = Num(d, 0, 2), dia = Num(d, 2, 2);
                    if (d.size() == 4 && pdv::StrIsNumber(d) && DataValida(AnoAtual(), mes, dia))
                        DataHoraTransacaoLocal = pdv::EncodeDateTime(AnoAtual(), mes, dia) +
                                                 (DataHoraTransacaoLocal - std::floor(DataHoraTransacaoLocal));
                    break;
                }
                case 0x00000020: NFCeSAT.DataExpiracao = v; break;
                case 0x00000080: Cheque = v; break;
                case 0x00000100: CodigoAutorizacaoTransacao = v; NFCeSAT.Autorizacao = v; break;
                case 0x00000200: CodigoRedeAutorizada = v; break;
                case 0x00000400: SerialPOS = v; break;
                case 0x00001000: QtdParcelas = inf.AsInteger(); break;
                case 0x00002000: TaxaServico = inf.AsFloat(); break;
                case 0x00004000: NSU = v; break;
                case 0x00008000: Banco = v; break;
                case 0x00010000: Agencia = v; break;
                // A blank field leaves DataVencimento as it was instead of converting an empty
                // text to a date.
                case 0x00020000: if (!pdv::Trim(v).empty()) DataVencimento = inf.AsTimeStamp(); break;
                case 0x00040000: CodigoBandeiraPadrao = v; break;
                case 0x00200000: Finalizacao = v; break;
                case 0x00400000: Rede = v; break;
                case 0x00800000: NFCeSAT.Bandeira = v; break;
                case 0x01000000: NomeAdministradora = v; break;
                case 0x10000000: CMC7 = v; break;
                default: break;
                }
            } else if (m == 2) {
                switch (bit) {
                case 0x00000001: NSUTransacaoCancelada = v; break;
                case 0x00000040: Autenticacao = v; break;
                case 0x00000100: {
                    // Trimmed and upper-cased first, so " a" counts as "A". A stands for
                    // instalments by the administrator, E for the store, and other values for
                    // none.
                    const std::string p = pdv::UpperCase(pdv::Trim(v));
                    ParceladoPor = p == "A" ? TKitTEFRespParceladoPor::parcADM
                                 : p == "E" ? TKitTEFRespParceladoPor::parcLoja
                                            : TKitTEFRespParceladoPor::parcNenhum;
                    break;
                }
                case 0x00004000: CodigoOperadoraCelular = v; break;
                case 0x00040000: BIN = v; break;
                case 0x02000000: Confirmar = v == "1"; break;
                case 0x08000000: Estabelecimento = v; break;
                default: break;
                }
            } else if (m == 3) {
                switch (bit) {
                case 0x00000010: Saque = inf.AsFloat(); break;
                case 0x00000200: NFCeSAT.CodCredenciadora = v; break;
                case 0x00002000: NFCeSAT.CNPJCredenciadora = v; break;
                case 0x00080000: Desconto = inf.AsFloat(); break;
                default: break;
                }
            } else {
                switch (bit) {
                case 0x00000001: NFCeSAT.DonoCartao = v; break;
                // Only a fallback: group 1 assigns the expiry date unconditionally, so a value
                // sent there wins whichever line comes first.
                case 0x00000002: if (NFCeSAT.DataExpiracao.empty()) NFCeSAT.DataExpiracao = v; break;
                // Fills the code only while it is empty, whereas the "QRCODE" key below overwrites
                // it, so that key prevails in either order.
                case 0x00000020: if (QRCode.empty()) QRCode = v; break;
                default: break;
                }
            }
            // Result fields end here, so ProcessarTipoInterno below sees only the lines with other
            // keys.
            continue;
        }
        // Only a status of 0 counts as success. Blank or unreadable text becomes -1, so it cannot
        // pass for an approval.
        if (chave == "STATUS") Sucesso = pdv::StrToIntDef(pdv::Trim(v), -1) == 0;
        else if (chave == "CUPOM_LOJA") ImagemComprovante2aVia = pdv::LinhasDoTexto(DesescaparScope(v));
        else if (chave == "CUPOM_CLIENTE") ImagemComprovante1aVia = pdv::LinhasDoTexto(DesescaparScope(v));
        else if (chave == "CUPOM_REDUZIDO") { if (ViaClienteReduzida) ImagemComprovante1aVia = pdv::LinhasDoTexto(DesescaparScope(v)); }
        else if (chave == "CHEQUE_BANCO") Banco = v;
        else if (chave == "CHEQUE_AGENCIA") Agencia = v;
        else if (chave == "CHEQUE_NUMERO") Cheque = v;
        else if (chave == "CHEQUE_DATA") DataCheque = inf.AsDate();
        else if (chave == "MSG_OPERADOR") TextoEspecialOperador = DesescaparScope(v);
        else if (chave == "MSG_CLIENTE") TextoEspecialCliente = DesescaparScope(v);
        else if (chave == "QRCODE") QRCode = v;
        ProcessarTipoInterno(linha);
    }
    QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
    // A receipt in either copy demands confirmation even when the library's own field said "0".
    // The OR only ever raises the flag, so a true value from that field is kept too.
    Confirmar = Confirmar || QtdLinhasComprovante > 0;
}

// ---- field rules -----------------------------------------------------------

TKitTEFAPIDefinicaoCampo DefinicaoCampoScope(const std::string& Titulo, const TParam_Coleta_Ext& p,
                                             const std::string& Resposta)
{
    // The values set first serve formats without a case below, such as 16: free text of up to 100
    // characters with no mask and no validation.
    TKitTEFAPIDefinicaoCampo d;
    d.TituloPergunta = Titulo;
    d.TipoDeEntrada = TEScope::tedTodos;
    d.TamanhoMinimo = 0;
    d.TamanhoMaximo = 100;
    // The text that comes in with the question is offered to the operator as the suggested answer.
    d.ValorInicial = Resposta;
    d.TipoCampo = p.FormatoDado;
    // Sets all five rules at once, so an argument left out means no validation and no mask, not
    // the value from before.
    auto def = [&](TEScope t, int mn, int mx, VD v = VD::valdNenhuma, const char* mascara = "") {
        d.TipoDeEntrada = t;
        d.TamanhoMinimo = mn;
        d.TamanhoMaximo = mx;
        d.ValidacaoDado = v;
        d.MascaraDeCaptura = mascara;
    };
    // The fixed lengths of the date, time and yes/no formats repeat the digit counts tested in
    // ChecagemExtra. A format changed here has to be changed there too, or replies of the
    // announced length would be refused.
    switch (p.FormatoDado) {
    case 0: def(TEScope::tedNumerico, 6, 6, VD::valdDiaMesAno); break;
    case 1: def(TEScope::tedNumerico, 4, 4); break;
    case 2: def(TEScope::tedNumerico, 4, 4, VD::valdMesAno); break;
    case 3: def(TEScope::tedNumerico, 6, 6); break;
    case 4: def(TEScope::tedNumerico, 0, 100); break;
    case 5: def(TEScope::tedNumerico, 0, 100, VD::valdSenhaGerente); d.OcultarDadosDigitados = true; break;
    case 6: def(TEScope::tedNumerico, 4, 4); break;
    case 7: def(TEScope::tedAlfaNum, 0, 100); break;
    case 8: def(TEScope::tedNumerico, 8, 8, VD::valdDiaMesAno); break;
    case 9: def(TEScope::tedApenasLeitura, 0, 100); break;
    case 10: def(TEScope::tedNumerico, 6, 6, VD::valdMesAno); break;
    case 11: def(TEScope::tedTodos, 0, 100, VD::valdSenhaLojista); d.OcultarDadosDigitados = true; break;
    case 12: def(TEScope::tedNumerico, 4, 4); break;
    case 13: def(TEScope::tedNumerico, 1, 1); break;
    // The amount formats carry a mask, which makes RespostaCampoScopeValida skip its digits-only
    // test; the separators are then removed by ChecagemExtra.
    case 14: def(TEScope::tedNumerico, 1, 12, VD::valdNenhuma, "@@@.@@@.@@@.@@@,@@"); break;
    case 15: def(TEScope::tedNumerico, 1, 12, VD::valdNenhuma, "@,@@"); break;
    case 17: def(TEScope::tedNumerico, 16, 16, VD::valdNenhuma, "@@@@.@@@@.@@@@.@@@@"); break;
    case 90: def(TEScope::tedNumerico, 1, 2, VD::valdQuantidadeParcelas, "@@"); break;
    default: break;
    }
    return d;
}

bool RespostaCampoScopeValida(const TKitTEFAPIDefinicaoCampo& def, const TParam_Coleta_Ext& p, const std::string& r)
{
    // A reply to a masked field may contain the mask's separators, so the character tests apply
    // only where there is no mask.
    if (def.MascaraDeCaptura.empty()) {
        auto todos = [&](auto pred) {
            // An empty reply has to be refused explicitly, because the loop below would find no
            // offending character and accept it.
            if (r.empty()) return false;
            for (unsigned char c : r)
                if (!pred(c)) return false;
            return true;
        };
        auto digito = [](unsigned char c) { return c >= '0' && c <= '9'; };
        // Bytes from 0x80 up are the pieces of accented letters in UTF-8, so each byte of "ç"
        // passes. The parameter is unsigned because a signed char would make them negative and
        // fail the comparison.
        auto letra = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; };
        if (def.TipoDeEntrada == TEScope::tedNumerico && !todos(digito)) return false;
        if (def.TipoDeEntrada == TEScope::tedAlfabetico && !todos(letra)) return false;
        if (def.TipoDeEntrada == TEScope::tedAlfaNum && !todos([&](unsigned char c) { return digito(c) || letra(c); }))
            return false;
    }
    if (p.UsaLimites == 1) {
        // A limit that is zero, blank or unreadable counts as absent. The reply is reduced to its
        // digits before comparing, so with a lower limit of 100 the answer "0,99" becomes 99 and
        // is refused.
        const int64_t inf = pdv::StrToIntDef(TextoCampo(p.Limite.Inferior), 0);
        const int64_t sup = pdv::StrToIntDef(TextoCampo(p.Limite.Superior), 0);
        const int64_t v = pdv::StrToIntDef(pdv::OnlyNumber(r), 0);
        if (inf != 0 && v < inf) return false;
        if (sup != 0 && v > sup) return false;
    }
    return ChecagemExtra(p.FormatoDado, r);
}

// ---- adapter ---------------------------------------------------------------

TKitTEFAPIClassScope::TKitTEFAPIClassScope(TKitTEFAPI* AKitTEFAPI)
    : TKitTEFAPIClass(AKitTEFAPI), fTEFScopeAPI(std::make_unique<TKitTEFScopeAPI>())
{
    // Makes the last response a TKitTEFRespScope, so that the generic layer reaches the key
    // mapping defined above.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespScope>;
    TKitTEFScopeAPI& s = *fTEFScopeAPI;
    // This handler and those below hold a plain pointer to the adapter, so the adapter must stay
    // at the same address for as long as the library object can call them.
    s.OnGravarLog = [this](const std::string& l, bool& tratado) {
        KitTEFAPI().GravarLog(l);
        // Tells the library object that the line has been dealt with, since the generic log has
        // just taken it.
        tratado = true;
    };
    s.OnExibeMensagem = [this](const std::string& m, TKitTEFScopeTerminalMensagem t, int32_t ms) {
        const TKitTEFAPITela tela = t == TKitTEFScopeTerminalMensagem::tmOperador ? TKitTEFAPITela::telaOperador
                                  : t == TKitTEFScopeTerminalMensagem::tmCliente  ? TKitTEFAPITela::telaCliente
                                                                                  : TKitTEFAPITela::telaTodas;
        if (KitTEFAPI().QuandoExibirMensagem) KitTEFAPI().QuandoExibirMensagem(m, tela, ms);
    };
    s.OnExibeMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& i) {
        if (KitTEFAPI().QuandoPerguntarMenu) KitTEFAPI().QuandoPerguntarMenu(t, o, i);
    };
    s.OnTransacaoEmAndamento = [this](TKitTEFScopeEstadoOperacao e, bool& cancelar) {
        // Set before the handler is looked up, so that without one the operation carries on.
        cancelar = false;
        // The state is converted by its number, so the two enums must keep the same order; a value
        // inserted in just one of them would report the wrong state.
        if (KitTEFAPI().QuandoEsperarOperacao) KitTEFAPI().QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI(int(e)), cancelar);
    };
    s.OnPerguntaCampo = [this](const std::string& t, const TParam_Coleta_Ext& p, std::string& r, uint8_t& a) {
        PerguntarCampo(t, p, r, a);
    };
    s.OnExibeQRCode = [this](const std::string& d) { ExibirQRCode(d); };
}

void TKitTEFAPIClassScope::SetDiretorioTrabalho(const std::string& Value)
{
    // Setting the current value again is accepted even after start-up. Only a real change reaches
    // the check, because the folder is handed to the library once, in Inicializar.
    if (Value == fDiretorioTrabalho) return;
    if (Inicializado()) KitTEFAPI().DoException("TKitTEFAPIClassScope.DiretorioTrabalho não pode ser modificado após TEF Inicializado");
    fDiretorioTrabalho = Value;
}

void TKitTEFAPIClassScope::Inicializar()
{
    if (Inicializado()) return;
    TKitTEFAPI& api = KitTEFAPI();
    TKitTEFScopeAPI& s = *fTEFScopeAPI;
    s.SetPathLib(PathDLL());
    // Without a folder of its own the adapter uses "scope" below the general working folder, with
    // a separator at the end.
    s.SetDiretorioTrabalho(fDiretorioTrabalho.empty() ? ComSeparador(ComSeparador(api.DiretorioTrabalho()) + "scope")
                                                      : fDiretorioTrabalho);
    const std::string& srv = api.DadosTerminal.EnderecoServidor;
    // "servidor:2046" is split into address and port. Without a colon, find returns npos, so the
    // whole text is the address and the port stays empty.
    const size_t dp = srv.find(':');
    s.SetEnderecoIP(srv.substr(0, dp));
    s.SetPortaTCP(dp == std::string::npos ? std::string() : srv.substr(dp + 1));
    s.SetVersaoAutomacao(api.DadosAutomacao.VersaoAplicacao());
    s.SetEmpresa(api.DadosTerminal.CodEmpresa);
    s.SetFilial(api.DadosTerminal.CodFilial);
    s.SetPDV(api.DadosTerminal.CodTerminal);
    s.SetGravarLogScope(api.DadosTerminal.GravarLogTEF);
    s.MsgPinPad = !api.DadosAutomacao.MensagemPinPad.empty()
                      ? api.DadosAutomacao.MensagemPinPad
                      : api.DadosAutomacao.NomeSoftwareHouse() + "|" + api.DadosAutomacao.NomeAplicacao() + " " +
                            api.DadosAutomacao.VersaoAplicacao();
    s.PortaPinPad = api.DadosTerminal.PortaPinPad;
    // Narrows the choice made above: the library's log stays on only if it was requested and the
    // generic layer also has a log file.
    s.SetGravarLogScope(s.GravarLogScope() && !api.ArqLOG.empty());
    // All settings above have to be in place before this call. The base class comes last, so an
    // exception from the library skips it.
    s.Inicializar();
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassScope::DesInicializar()
{
    fTEFScopeAPI->DesInicializar();
    TKitTEFAPIClass::DesInicializar();
}

void TKitTEFAPIClassScope::PerguntarCampo(const std::string& TituloCampo, const TParam_Coleta_Ext& p,
                                          std::string& Resposta, uint8_t& Acao)
{
    // Built once, before the loop, so the suggested value stays the original one even after a
    // refused reply has changed Resposta.
    const TKitTEFAPIDefinicaoCampo def = DefinicaoCampoScope(TituloCampo, p, Resposta);
    TKitTEFAPI& api = KitTEFAPI();
    bool cancelado = false;
    for (;;) {
        bool validado = false;
        // Without a handler nobody can answer, so the question counts as cancelled; otherwise the
        // same invalid reply would be checked again without end.
        if (api.QuandoPerguntarCampo) api.QuandoPerguntarCampo(def, Resposta, validado, cancelado);
        else cancelado = true;
        if (cancelado) break;
        if (RespostaCampoScopeValida(def, p, Resposta)) break;
        // A password typed wrong is neither echoed nor shown to the customer.
        if (api.QuandoExibirMensagem) {
            if (Oculto(p.FormatoDado)) api.QuandoExibirMensagem("Resposta inválida", TKitTEFAPITela::telaOperador, 0);
            else api.QuandoExibirMensagem("Resposta inválida: " + Resposta, TKitTEFAPITela::telaTodas, 0);
        }
    }
    // The outcome is a code: 2 for a cancelled question or the reply ":-1", 1 for ":-2", and 0
    // when the answer is to be used.
    if (cancelado || Resposta == ":-1") Acao = 2;
    else if (Resposta == ":-2") Acao = 1;
    else Acao = 0;
}

void TKitTEFAPIClassScope::ExibirQRCode(const std::string& Dados)
{
    TKitTEFAPI& api = KitTEFAPI();
    if (!api.QuandoExibirQRCode) api.DoException("Evento QuandoExibirQRCode não foi implementado na sua aplicação");
    // Showing the code on the PIN pad depends on the setting and comes in addition to the
    // application's own event, which is called in every case and is therefore mandatory.
    if (api.ExibicaoQRCode == TKitTEFAPIExibicaoQRCode::qrapiAuto ||
        api.ExibicaoQRCode == TKitTEFAPIExibicaoQRCode::qrapiExibirPinPad)
        api.ExibirQRCodePinPad(Dados, fTEFScopeAPI->Empresa() + fTEFScopeAPI->PDV(), 0);
    api.QuandoExibirQRCode(Dados);
}

void TKitTEFAPIClassScope::Resposta(const std::string& codigo, const std::string& valor)
{
    // Keeps one entry per state code: a second answer for the same code replaces the first in its
    // place, and a new code goes to the end.
    auto& l = fTEFScopeAPI->RespostasPorEstados;
    for (auto& [n, v] : l)
        if (n == codigo) {
            v = valor;
            return;
        }
    l.emplace_back(codigo, valor);
}

int32_t TKitTEFAPIClassScope::IniciarOperacaoScope(TKitTEFScopeOperacao Operacao, const std::string& Param1,
                                                   const std::string& Param2, const std::string& Param3)
{
    // The previous response and transaction data are dropped before starting, so that nothing from
    // the last operation can be read as a result of this one.
    KitTEFAPI().UltimaRespostaTEF().Clear();
    fTEFScopeAPI->LimparDadosDaTransacao();
    return fTEFScopeAPI->IniciarTransacao(Operacao, Param1, Param2, Param3, {});
}

bool TKitTEFAPIClassScope::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                            const TKitTEFTiposCartao& CartoesAceitos,
                                            TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime,
                                            const std::string&)
{
    VerificarIdentificadorVendaInformado();
    if (ValorPagto <= Currency()) KitTEFAPI().DoException("Valor do Pagamento inválido");
    const std::string valor = CentavosScope(ValorPagto);
    std::string param2 = "000";
    using F = TKitTEFModalidadeFinanciamento;
    // Answers preset for the previous payment must go first, or a code not set again below, such
    // as the number of instalments, would carry over into this sale.
    fTEFScopeAPI->RespostasPorEstados.clear();
    // The kinds are compared by their position in the enum: those declared after tefmfAVista
    // answer "0" to 64521, and one declared before it presets nothing. Reordering the enum would
    // change the answers.
    if (Financiamento == F::tefmfAVista) Resposta("64521", "1");
    else if (int(Financiamento) > int(F::tefmfAVista)) {
        Resposta("64521", "0");
        Resposta("64757", "0");
    }
    if (Financiamento == F::tefmfParceladoEmissor) Resposta("64522", "1");
    else if (Financiamento == F::tefmfParceladoEstabelecimento) Resposta("64522", "2");
    // Zero means that no number was given, so no answer is preset for it.
    if (Parcelas > 0) Resposta("64526", std::to_string(Parcelas));
    TKitTEFScopeOperacao op;
    using M = TKitTEFModalidadePagamento;
    // The first match decides: the modality comes before the financing, and the financing before
    // the accepted cards. A cash sale accepting both credit and debit runs as credit; debit is
    // left for sets with neither credit nor private label, including an empty one.
    if (Modalidade == M::tefmpCheque) op = TKitTEFScopeOperacao::scoCheque;
    else if (Modalidade == M::tefmpCarteiraVirtual) {
        op = TKitTEFScopeOperacao::scoCarteiraVirtual;
        param2 = "432";
        // For a wallet the amount goes in twice, as the operation's first parameter and as the
        // answer to this state.
        Resposta("64564", valor);
    } else if (Financiamento == F::tefmfPredatado) op = TKitTEFScopeOperacao::scoPreAutCredito;
    else if (CartoesAceitos.count(TKitTEFTipoCartao::teftcCredito) || CartoesAceitos.count(TKitTEFTipoCartao::teftcPrivateLabel))
        op = TKitTEFScopeOperacao::scoCredito;
    else op = TKitTEFScopeOperacao::scoDebito;
    int32_t r = IniciarOperacaoScope(op, valor, param2, {});
    // Runs only if the start succeeded. Unlike ExecutarOperacaoAdministrativa, it does not close
    // the session, because FinalizarTransacao must still report whether the sale stands.
    if (r == 0) r = fTEFScopeAPI->ExecutarTransacao();
    return r == 0;
}

TKitTEFOperacao TKitTEFAPIClassScope::MenuAdministrativo()
{
    using O = TKitTEFOperacao;
    // Each label sits beside its operation, so the menu position doubles as the index and the two
    // cannot drift apart when an entry is added or moved.
    static const std::pair<const char*, O> opcoes[] = {
        {"Versão", O::tefopVersao},
        {"Teste Comunicação", O::tefopTesteComunicacao},
        {"Reimpressão", O::tefopReimpressao},
        {"Cancelamento", O::tefopCancelamento},
        {"Pré-autorização Crédito", O::tefopPreAutorizacao},
        {"Resumo de Vendas", O::tefopRelatSintetico},
        {"Pagamento de Conta", O::tefopPagamentoConta},
        {"Recarga de Celular", O::tefopPrePago},
        {"Consulta CDC", O::tefopConsultaSaldo},
        {"Consulta Cheque", O::tefopConsultaCheque},
        {"Administrativo", O::tefopAdministrativo},
    };
    std::vector<std::string> nomes;
    for (const auto& [n, o] : opcoes) nomes.push_back(n);
    // Starts outside the list, so a missing handler, or one that leaves it alone, ends in
    // tefopNenhuma instead of the first entry.
    int32_t item = -1;
    if (KitTEFAPI().QuandoPerguntarMenu) KitTEFAPI().QuandoPerguntarMenu("Menu Administrativo", nomes, item);
    if (item < 0 || item >= int32_t(nomes.size())) return O::tefopNenhuma;
    return opcoes[item].second;
}

bool TKitTEFAPIClassScope::EfetuarAdministrativa(TKitTEFOperacao CodOperacaoAdm)
{
    using O = TKitTEFOperacao;
    using S = TKitTEFScopeOperacao;
    fTEFScopeAPI->LimparDadosDaTransacao();
    // Replaced once only: choosing "Administrativo" in this menu returns the same value, which
    // then reaches the default case and starts scoMenu rather than asking again.
    if (CodOperacaoAdm == O::tefopAdministrativo) CodOperacaoAdm = MenuAdministrativo();
    S op = S::scoMenu;
    std::string p1;
    // The communication test and the version query return from here directly; the other cases only
    // choose the operation for the common path at the end.
    switch (CodOperacaoAdm) {
    case O::tefopTesteComunicacao: return TestarComunicacaoScope();
    case O::tefopVersao: return ExibirVersao();
    case O::tefopCancelamento: op = S::scoCanc; break;
    case O::tefopReimpressao: op = S::scoReimpComp; break;
    case O::tefopPrePago: op = S::scoRecargaCel; break;
    case O::tefopPreAutorizacao: op = S::scoPreAutCredito; break;
    case O::tefopConsultaSaldo: op = S::scoConsCDC; break;
    case O::tefopConsultaCheque: op = S::scoCheque; break;
    case O::tefopPagamentoConta: op = S::scoPagto; p1 = "85"; break;
    case O::tefopRelatSintetico: op = S::scoResVenda; break;
    default: op = S::scoMenu; break;
    }
    return ExecutarOperacaoAdministrativa(op, p1, {}, {});
}

bool TKitTEFAPIClassScope::EfetuarAdministrativa(const std::string& CodOperacaoAdm)
{
    // Text that is not a number, and numbers outside the enum, become 0: "abc" and "-3" both do.
    // The range is tested before narrowing to int, since 4294967297 would otherwise turn into 1.
    // The upper bound names an enumerator and must follow if higher ones are added.
    const int64_t n = pdv::StrToIntDef(CodOperacaoAdm, 0);
    const int ultimo = int(TKitTEFOperacao::tefopRelatDetalhado);
    return EfetuarAdministrativa(TKitTEFOperacao(n < 0 || n > ultimo ? 0 : int(n)));
}

bool TKitTEFAPIClassScope::ExecutarOperacaoAdministrativa(TKitTEFScopeOperacao Operacao, const std::string& Param1,
                                                          const std::string& Param2, const std::string& Param3)
{
    TKitTEFScopeAPI& s = *fTEFScopeAPI;
    s.LimparDadosDaTransacao();
    // A session left open by an earlier payment is closed first, so that this operation does not
    // run inside it.
    if (s.SessaoAberta()) s.FecharSessaoTEF();
    int32_t r = IniciarOperacaoScope(Operacao, Param1, Param2, Param3);
    if (r == 0) {
        // Once the operation has started, the session is closed on both ways out, and the
        // exception is passed on afterwards, so the next operation does not find it still open.
        try {
            r = s.ExecutarTransacao();
        } catch (...) {
            s.FecharSessaoTEF();
            throw;
        }
        s.FecharSessaoTEF();
    }
    return r == 0;
}

bool TKitTEFAPIClassScope::TestarComunicacaoScope()
{
    TKitTEFScopeAPI& s = *fTEFScopeAPI;
    // No return value is examined: a failure can show only as an exception, which skips the
    // success message and the return below.
    s.AbrirSessaoTEF();
    s.FecharSessaoTEF();
    if (KitTEFAPI().QuandoExibirMensagem)
        KitTEFAPI().QuandoExibirMensagem("Comunicação OK.\r\n\r\nEmpresa: " + s.Empresa() + ", Filial " + s.Filial() +
                                             ", PDV: " + s.PDV() + "\r\nServidor: " + s.EnderecoIP() + ":" + s.PortaTCP(),
                                         TKitTEFAPITela::telaOperador, 0);
    return true;
}

bool TKitTEFAPIClassScope::ExibirVersao()
{
    const std::string v = pdv::Trim(fTEFScopeAPI->ObterVersaoScope());
    if (!v.empty() && KitTEFAPI().QuandoExibirMensagem)
        KitTEFAPI().QuandoExibirMensagem(v, TKitTEFAPITela::telaOperador, 0);
    return !v.empty();
}

bool TKitTEFAPIClassScope::CancelarTransacao(const std::string&, const std::string&, TDateTime, Currency Valor,
                                             const std::string& CodigoFinalizacao, const std::string&)
{
    const std::string valor = CentavosScope(Valor);
    fTEFScopeAPI->RespostasPorEstados.clear();
    // With a finalization code the answer is preset for state 64530; without one nothing is preset
    // for it.
    if (!CodigoFinalizacao.empty()) Resposta("64530", CodigoFinalizacao);
    return ExecutarOperacaoAdministrativa(TKitTEFScopeOperacao::scoCanc, valor, "000", {});
}

void TKitTEFAPIClassScope::FinalizarTransacao(const std::string&, const std::string&, const std::string&,
                                              TKitTEFStatusTransacao AStatus)
{
    bool desfeita = false;
    // Only the status is used; the network, NSU and finalization parameters are unnamed, so the
    // whole current session is confirmed or undone. The library reports through desfeita whether a
    // transaction was undone.
    fTEFScopeAPI->FecharSessaoTEF(StatusDeSucesso(AStatus), desfeita, false);
    if (desfeita && KitTEFAPI().QuandoExibirMensagem)
        KitTEFAPI().QuandoExibirMensagem("A transação TEF anterior foi desfeita (cancelada). Reter o cupom TEF",
                                         TKitTEFAPITela::telaOperador, 0);
}

void TKitTEFAPIClassScope::ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus)
{
    // While starting, the library has just closed the previous run's
    // session at its first connection: whatever was pending there is
    // confirmed or undone already, and closing again would only reach the
    // session of whatever comes next.
    if (KitTEFAPI().Inicializando() && PendenteResolvidaNaInicializacao() != TKitTEFPendenteNaBiblioteca::tefpbNenhum) {
        KitTEFAPI().GravarLog("  Sessão anterior já fechada pela biblioteca ao conectar");
        return;
    }
    const TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
    FinalizarTransacao(u.Rede, u.NSU, u.Finalizacao, AStatus);
}

void TKitTEFAPIClassScope::AbortarTransacaoEmAndamento() { fTEFScopeAPI->AbortarTransacao(); }

void TKitTEFAPIClassScope::InterpretarDadosDaTransacao()
{
    TKitTEFResp& r = KitTEFAPI().UltimaRespostaTEF();
    r.Clear();
    // Has to be set before ConteudoToProperty, which reads it to decide whether the reduced
    // receipt may take the place of the customer's copy.
    r.ViaClienteReduzida = KitTEFAPI().DadosAutomacao.ImprimeViaClienteReduzida;
    // Empty values are left out, so their properties keep the cleared state instead of being
    // overwritten with a converted blank. The content must be complete before the final call reads
    // it.
    for (const auto& [n, v] : fTEFScopeAPI->DadosDaTransacao())
        if (!v.empty()) r.Conteudo().GravaInformacao(n, v);
    r.ConteudoToProperty();
}

// ---- PIN pad ---------------------------------------------------------------

void TKitTEFAPIClassScope::ExibirMensagemPinPad(const std::string& MsgPinPad) { fTEFScopeAPI->ExibirMensagemPinPad(MsgPinPad); }

std::string TKitTEFAPIClassScope::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen,
                                                 int16_t MaxLen)
{
    // Relies on the enum order: kinds declared after dpRedCNPJ are refused before the PIN pad is
    // touched.
    if (int(TipoDado) > int(TKitTEFAPIDadoPinPad::dpRedCNPJ))
        KitTEFAPI().DoException(std::string("Captura Tipo: ") + NomeEnum(TipoDado) + " não suportada por: " + NomeClasse());
    // Default lengths are fetched only when both are zero; a pair such as 0 and 14 is taken as the
    // caller's choice.
    if (MinLen == 0 && MaxLen == 0) ObterMinMaxDadoPinPad(TipoDado, MinLen, MaxLen);
    // The library numbers the kinds from 1 and the enum from 0, so enum value 0 is sent as 1.
    return fTEFScopeAPI->ObterDadoPinPad(uint16_t(int(TipoDado) + 1), uint16_t(MinLen), uint16_t(MaxLen), TimeOut);
}

int32_t TKitTEFAPIClassScope::MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut)
{
    return fTEFScopeAPI->MenuPinPad(Titulo, Opcoes, TimeOut);
}

uint8_t TKitTEFAPIClassScope::VerificarPresencaPinPad()
{
    // The port comes as text and the result is one byte, so unreadable or out-of-range values
    // become 0. Without the check, 257 would be cut down to 1 and name another port.
    const int64_t p = pdv::StrToIntDef(fTEFScopeAPI->AcharPortaPinPad(), 0);
    return uint8_t(p < 0 || p > 255 ? 0 : p);
}

void TKitTEFAPIClassScope::ObterListaImagensPinPad(std::vector<std::string>& ALista) { fTEFScopeAPI->ObterListaImagensPinPad(ALista); }
void TKitTEFAPIClassScope::ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height) { fTEFScopeAPI->ObterDimensoesVisorPinPad(Width, Height); }
void TKitTEFAPIClassScope::ExibirImagemPinPad(const std::string& NomeImagem) { fTEFScopeAPI->ExibirImagemPinPad(NomeImagem); }
void TKitTEFAPIClassScope::ApagarImagemPinPad(const std::string& NomeImagem) { fTEFScopeAPI->ApagarImagemPinPad(NomeImagem); }

void TKitTEFAPIClassScope::CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                                                TKitTEFAPIImagemPinPad TipoImagem)
{
    // The library takes a path rather than bytes, so the image passes through a temporary file in
    // its working folder. Every type other than PNG gets the .jpg ending.
    const std::string arq = fTEFScopeAPI->DiretorioTrabalho() + NomeImagem +
                            (TipoImagem == TKitTEFAPIImagemPinPad::imgPNG ? ".png" : ".jpg");
    {
        // The inner block closes the stream, and so writes out its buffer, before the library
        // opens the file.
        std::ofstream f(arq, std::ios::binary | std::ios::trunc);
        f << AStream;
    }
    std::error_code ec;
    try {
        if (std::filesystem::exists(arq, ec)) fTEFScopeAPI->CarregarImagemPinPad(NomeImagem, arq);
    } catch (...) {
        // The temporary file is removed on failure too. The form with an error code does not throw
        // over a failed removal, so the library's original exception is the one passed on.
        std::filesystem::remove(arq, ec);
        throw;
    }
    std::filesystem::remove(arq, ec);
}

std::string TKitTEFAPIClassScope::VersaoAPI() { return pdv::Trim(fTEFScopeAPI->ObterVersaoScope()); }

}  // namespace pdv::tef
