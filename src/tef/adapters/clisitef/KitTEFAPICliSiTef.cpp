/*
 * Runs payments, cancellations, administrative functions and PIN-pad requests through the
 * interactive CliSiTef library and turns the numbered fields it returns into a TEF response. An
 * operation leaves prepared answers in RespostasPorTipo and parameters in ParamAdicFuncao, then
 * calls ExecutarFuncao, which starts the function and, while the library returns 10000, lets
 * ContinuarRequisicao show messages, ask questions and store fields. fUltimoRetornoAPI and
 * fIniciouRequisicao carry the state between these steps. Inicializar has to come first, and a
 * payment is closed later by FinalizarTransacao, with the document and time saved in the record's
 * 899 lines.
 */
#include "tef/adapters/clisitef/KitTEFAPICliSiTef.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <vector>


#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"
#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

namespace {

// The value of a line with the byte escape undone, as UTF-8.
TKitInformacao Valor(const TKitTEFLinha& l)
{
    TKitInformacao v;
    v.SetAsString(pdv::Windows1252ToUtf8(l.Informacao().AsBinary()));
    return v;
}

// The receipt's lines end in CR, LF or CR LF.
std::vector<std::string> LinhasDe(const std::string& t)
{
    return pdv::LinhasDoTexto(t, {.fim = pdv::CorteDeLinhas::Fim::CRouLF});
}

// Both "@" and "/n" stand for a line break in the texts received: "A@B/nC" becomes three lines.
std::string AjustarMensagem(const std::string& t) { return pdv::ReplaceAll(pdv::ReplaceAll(t, "@", "\n"), "/n", "\n"); }

// Joins the parameter lines with the separator between them: "A=1" and "B=2" with ";" give
// "A=1;B=2". No lines give an empty text, which callers take as nothing to send.
std::string Parametros(const TKitTEFParametros& p, const char* sep)
{
    std::string s;
    for (const auto& l : p.Linhas()) s += (s.empty() ? "" : sep) + l;
    return pdv::Trim(s);
}

bool TemNome(const TKitTEFParametros& p, const std::string& nome)
{
    // The "=" is part of the comparison, so "Porta" does not match a line "PortaPinPad=3". Upper
    // and lower case differ.
    for (const auto& l : p.Linhas())
        if (l.compare(0, nome.size() + 1, nome + "=") == 0) return true;
    return false;
}

void Adicionar(TKitTEFParametros& p, const std::string& nome, const std::string& valor)
{
    // Appends without looking for an existing entry. Callers that must let a configured value win
    // ask TemNome first.
    p.AdicionarLinha(nome + "=" + valor);
}

void DefinirNumero(TKitTEFParametros& p, uint16_t n, const std::string& v) { p.SetValueInfo(n, v); }

// "12,5", "1.234,56", "12.50": the last "," or "." is the decimal separator.
Currency LerDecimal(const std::string& t)
{
    // In "1.234,56" the last separator is the comma, so the whole part becomes "1234" and the
    // fraction "56". A single separator is taken as decimal too: "1.234" reads as one and a
    // fraction, not as a thousand.
    const size_t sep = t.find_last_of(",.");
    std::string inteiro = pdv::OnlyNumber(sep == std::string::npos ? t : t.substr(0, sep));
    const std::string frac = sep == std::string::npos ? std::string() : pdv::OnlyNumber(t.substr(sep + 1));
    if (inteiro.empty()) inteiro = "0";
    // More than 15 whole digits give zero instead of going to the parser. At most four decimals
    // are passed on, and a text without digits also ends as zero.
    if (inteiro.size() > 15) return {};
    return Currency::parse(inteiro + (frac.empty() ? "" : "." + frac.substr(0, 4))).value_or(Currency());
}

}  // namespace

// ---- response ------------------------------------------------------------------------

bool TKitTEFRespCliSiTef::Repetivel(int32_t i)
{
    // Identifiers that may come several times in one operation. GravaInformacao numbers their
    // values from 1, and both the bill payments of case 607 and the list in
    // CarregarRespostasPendentes depend on that numbering; the other identifiers use sequence 0.
    return i == 141 || i == 142 || (i >= 160 && i <= 164) || i == 211 || (i >= 600 && i <= 607) || (i >= 611 && i <= 624) ||
           i == 1319;
}

// Stores one field received from the library. For a repeatable identifier it tries sequences 1, 2,
// 3 and so on until it meets a blank one, so the third value of field 160 lands in 160-003.
void TKitTEFRespCliSiTef::GravaInformacao(int32_t id, std::string_view info)
{
    int seq = 0;
    if (Repetivel(id)) {
        seq = 1;
        while (!pdv::Trim(Conteudo().LeInformacao(id, seq).AsString()).empty()) ++seq;
    }
    TKitInformacao v;
    // The bytes are stored in escaped form, still in the library's code page; Valor undoes the
    // escape and converts to UTF-8 when the record is read.
    v.SetAsBinary(info);
    Conteudo().GravaInformacao(id, seq, v.AsString());
}

std::vector<TKitTEFChaveCartao> TKitTEFRespCliSiTef::ChavesDadosCartao() const
{
    return {{"2021-000", TKitTEFDadoCartao::NumeroCartao}, {"1002-000", TKitTEFDadoCartao::Omitir}};
}

void TKitTEFRespCliSiTef::ConteudoToProperty()
{
    ValorTotal = {};
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    Debito = Credito = Voucher = Digitado = false;
    TKitTEFArquivo& c = Conteudo();
    for (int i = 0; i < c.Count(); ++i) {
        TKitTEFLinha& l = c.Linha(i);
        const TKitInformacao v = Valor(l);
        const std::string& t = v.AsString();
        switch (l.Identificacao()) {
        case 29: Digitado = t == "True"; break;
        case 100: {
            ModalidadePagto = t;
            Finalizacao = t;
            // The first two digits give the card type and the next two the financing. "0203" gives
            // credit, instalments by the issuer and opParcelado; "01" alone has no second part,
            // which reads as 0, and gives debit and opAvista.
            const int64_t a = pdv::StrToIntDef(t.substr(0, std::min<size_t>(2, t.size())), 0);
            const int64_t b = t.size() > 2 ? pdv::StrToIntDef(t.substr(2, 2), 0) : 0;
            if (a == 1) Debito = true;
            if (a == 2) Credito = true;
            if (a == 3) Voucher = true;
            if (b == 2) ParceladoPor = TKitTEFRespParceladoPor::parcLoja;
            if (b == 3) ParceladoPor = TKitTEFRespParceladoPor::parcADM;
            TipoOperacao = b == 0   ? TKitTEFRespTipoOperacao::opAvista
                           : b == 1 ? TKitTEFRespTipoOperacao::opPreDatado
                           : (b == 2 || b == 3) ? TKitTEFRespTipoOperacao::opParcelado
                                                : TKitTEFRespTipoOperacao::opOutras;
            break;
        }
        case 101: ModalidadePagtoExtenso = t; break;
        case 102: ModalidadePagtoDescrita = t; break;
        case 105: DataHoraTransacaoComprovante = DataHoraTransacaoHost = DataHoraTransacaoLocal = v.AsTimeStampSQL(); break;
        case 106: IdCarteiraDigital = t; break;
        case 107: NomeCarteiraDigital = t; break;
        case 120: Autenticacao = t; break;
        case 121: ImagemComprovante1aVia = LinhasDe(t); break;
        case 122: ImagemComprovante2aVia = LinhasDe(t); break;
        case 123: TipoTransacao = int32_t(pdv::StrToIntDef(t, 0)); break;
        case 130: Saque = v.AsFloat(); ValorTotal += Saque; break;
        case 131: Instituicao = t; break;
        case 132: CodigoBandeiraPadrao = t; break;
        case 133: NSU_TEF = t; break;
        case 134: NSU = t; break;
        case 135: CodigoAutorizacaoTransacao = t; break;
        case 136: BIN = t; break;
        case 139: ValorEntradaCDC = v.AsFloat(); break;
        case 140: DataEntradaCDC = v.AsDate(); break;
        case 156: Rede = t; break;
        case 157: Estabelecimento = t; break;
        case 158: CodigoRedeAutorizada = t; break;
        // Not a number reads as 0: a damaged line must not stop the loading
        // of the whole working folder.
        case 161: IdPagamento = int32_t(pdv::StrToIntDef(t, 0)); break;
        // Zero, and also a text that is not a number, gives 'J'; another number gives 'F'.
        case 501: TipoPessoa = pdv::StrToIntDef(t, 0) == 0 ? 'J' : 'F'; break;
        case 502: DocumentoPessoa = t; break;
        case 504: TaxaServico = v.AsFloat(); break;
        case 505:
        case 511: QtdParcelas = int32_t(pdv::StrToIntDef(t, 0)); break;
        case 506: DataPreDatado = v.AsDate(); break;
        case 515: DataHoraTransacaoCancelada = v.AsDate(); break;
        case 516: NSUTransacaoCancelada = t; break;
        case 527: DataVencimento = v.AsDate(); break;
        case 584: QRCode = t; break;
        case 589: CodigoOperadoraCelular = t; break;
        case 590: NomeOperadoraCelular = t; break;
        case 591: ValorRecargaCelular = v.AsFloat(); break;
        case 592: NumeroRecargaCelular = t; break;
        case 607: {
            const int s = int(pdv::StrToIntDef(t, 0));
            if (s == 1) CorrespBancarios.Clear();
            auto L = [&](int id) { return Valor(c.LeLinha(id, s)); };
            TKitTEFRespCB cb;
            cb.DataVencimento = L(600).AsDate();
            cb.ValorPago = L(601).AsFloat();
            cb.ValorOriginal = L(602).AsFloat();
            cb.Acrescimo = L(603).AsFloat();
            cb.Desconto = L(604).AsFloat();
            cb.DataPagamento = L(605).AsDate();
            cb.NSUTransacaoCB = L(611).AsString();
            cb.TipoDocumento = int32_t(pdv::StrToIntDef(L(612).AsString(), 0));
            cb.NSUCancelamento = L(623).AsString();
            cb.Documento = L(624).AsString();
            CorrespBancarios.Add(cb);
            c.Linha(i);  // the shared line object again, for the walk
            break;
        }
        case 609: CorrespBancarios.TotalTitulos = v.AsFloat(); break;
        case 610: CorrespBancarios.TotalTitulosNaoPago = v.AsFloat(); break;
        case 613:
            CMC7 = t;
            // The cheque number is characters 21 to 26 of the CMC7 text; with 20 characters or
            // fewer it stays empty.
            Cheque = t.size() > 20 ? t.substr(20, 6) : std::string();
            break;
        case 626: Banco = t; break;
        case 627: Agencia = t; break;
        case 628: AgenciaDC = t; break;
        case 629: Conta = t; break;
        case 630: ContaDC = t; break;
        case 950: NFCeSAT.CNPJCredenciadora = t; break;
        case 951: NFCeSAT.Bandeira = t; break;
        case 952: NFCeSAT.Autorizacao = t; break;
        case 953: NFCeSAT.CodCredenciadora = t; break;
        case 1002: NFCeSAT.DataExpiracao = t; break;
        case 1003: NFCeSAT.DonoCartao = t; break;
        case 1190: NFCeSAT.UltimosQuatroDigitos = t; break;
        case 2021: SetPAN(t); break;
        case 4029: Desconto = v.AsFloat(); ValorTotal -= Desconto; break;
        case 4153: CodigoPSP = t; break;
        case 4249: EndToEndID = t; break;
        // Identifiers without a case here, the 899 lines among them, are left to the base class.
        default: ProcessarTipoInterno(l); break;
        }
    }
    QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
    // A record with receipt lines needs confirmation. Records from function 130, the listing of
    // pending transactions, may come without a receipt, so the function code kept in 899-110 is
    // enough for them.
    Confirmar = QtdLinhasComprovante > 0 || pdv::StrToIntDef(LeInformacao(899, 110).AsString(), 0) == 130;
    // This is judged from the fields alone; InterpretarDadosDaTransacao takes the success back
    // when the library ended with an error.
    Sucesso = !NSU_TEF.empty() || Confirmar;
    Parcelas.Clear();
    // Card instalments have two digits; a larger count is not laid out.
    if (QtdParcelas > 0 && QtdParcelas <= 99) {
        // The instalments must add up to the total, so the last one takes what the rounding
        // leaves: 100.00 in 3 gives 33.33, 33.33 and 33.34.
        const Currency base = ValorTotal.div(Currency(QtdParcelas)).abnt();
        Currency soma;
        for (int n = 1; n <= QtdParcelas; ++n) {
            TKitTEFRespParcela p;
            p.NSUParcela = NSU;
            // TDateTime counts in days, so instalments fall due 30, 60, 90 days after the host's
            // date, whatever the length of the months.
            p.Vencimento = DataHoraTransacaoHost + 30.0 * n;
            if (n == QtdParcelas) {
                p.Valor = ValorTotal - soma;
            } else {
                soma += base;
                p.Valor = base;
            }
            Parcelas.Add(p);
        }
    }
}

// ---- adapter ------------------------------------------------------------------------

TKitTEFAPIClassCliSiTef::TKitTEFAPIClassCliSiTef(TKitTEFAPI* AKitTEFAPI)
    : TKitTEFAPIClass(AKitTEFAPI), fTEFCliSiTefAPI(std::make_unique<TKitTEFCliSiTefAPI>())
{
    // Responses have to be created as TKitTEFRespCliSiTef, because Resposta() casts to that class
    // without a check.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespCliSiTef>;
    // The callback captures this object, which also owns the library wrapper, so the wrapper does
    // not outlive what it calls. Setting tratado reports the log line as handled.
    fTEFCliSiTefAPI->OnGravarLog = [this](const std::string& l, bool& tratado) {
        KitTEFAPI().GravarLog(l);
        tratado = true;
    };
}

TKitTEFRespCliSiTef& TKitTEFAPIClassCliSiTef::Resposta() const
{
    // The cast is unchecked: it holds only while the last response was made through fpTEFRespClass
    // as set in the constructor.
    return static_cast<TKitTEFRespCliSiTef&>(KitTEFAPI().UltimaRespostaTEF());
}

// Accepts four groups of four digits joined by hyphens, as in "1111-2222-3333-4444". The hyphens
// sit at positions 4, 9 and 14, where the index modulo 5 is 4.
bool TKitTEFAPIClassCliSiTef::EhTokenRegistro(const std::string& s)
{
    if (s.size() != 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        if (i % 5 == 4 ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return false;
    }
    return true;
}

// Breaks the text at "|" and again after 16 characters, then keeps the first two lines, padded
// with blanks. "OLA|LOJA" gives 32 characters, and a piece of 20 characters without a bar fills
// the first line and puts 4 on the second. An empty text still gives one line of 16 blanks.
std::string TKitTEFAPIClassCliSiTef::FormatarMensagemPinPad(const std::string& texto)
{
    std::vector<std::string> linhas;
    size_t a = 0;
    for (;;) {
        const size_t b = texto.find('|', a);
        std::string parte = texto.substr(a, b == std::string::npos ? std::string::npos : b - a);
        do {
            linhas.push_back(parte.substr(0, 16));
            parte = parte.size() > 16 ? parte.substr(16) : std::string();
        } while (!parte.empty());
        if (b == std::string::npos) break;
        a = b + 1;
    }
    std::string out;
    for (size_t i = 0; i < linhas.size() && i < 2; ++i) out += pdv::PadRight(linhas[i], 16, ' ', true);
    return out;
}

// Settles store, terminal, server and environment, builds the configuration text and hands it to
// the library. A second call returns at once. The base class is initialised at the very end, after
// the library's answer has been examined.
void TKitTEFAPIClassCliSiTef::Inicializar()
{
    if (fpInicializado) return;
    TKitTEFAPI& api = KitTEFAPI();
    fTEFCliSiTefAPI->PathDLL = fpPathDll;
    fTEFCliSiTefAPI->SetInicializada(true);
    std::string loja = pdv::Trim(api.DadosTerminal.CodEmpresa);
    if (loja.empty()) loja = pdv::Trim(api.DadosTerminal.CodFilial);
    std::string terminal = pdv::Trim(api.DadosTerminal.CodTerminal), servidor = pdv::Trim(api.DadosTerminal.EnderecoServidor);
    TKitTEFAPIAmbiente amb = api.DadosTerminal.Ambiente;
    // An address set on the object beforehand wins; the settings file is read only when it is
    // blank.
    if (pdv::Trim(EnderecoIPProducao).empty()) {
        EnderecoIPProducao =
            pdv::host::PdvIni(QString::fromStdString(ArquivoIni)).valor("TEF", "EnderecoIPProducao").toStdString();
    }
    const std::string producao = pdv::Trim(EnderecoIPProducao);
    // The production server forces the production environment whatever the terminal's setting
    // says, so the placeholder store and terminal of the test branch are not filled in for it.
    if (!producao.empty() && servidor == producao && amb != TKitTEFAPIAmbiente::ambProducao) {
        api.GravarLog("\"EnderecoIP\" informado é de Producao, mudando ambiente");
        amb = TKitTEFAPIAmbiente::ambProducao;
    }
    const std::string paramCom = pdv::Trim(api.DadosTerminal.ParamComunicacao);
    // Communication parameters are used only in production further down, so their presence
    // switches the environment as well.
    if (!paramCom.empty() && amb != TKitTEFAPIAmbiente::ambProducao) {
        api.GravarLog("\"ParamComunicacao\" Informado, mudando para ambiente de producao");
        amb = TKitTEFAPIAmbiente::ambProducao;
    }
    const bool emProducao = amb == TKitTEFAPIAmbiente::ambProducao;
    // Production demands a store and a terminal and falls back only on the server address. The
    // other environments fill each gap with a default.
    if (emProducao) {
        api.GravarLog("Validando Loja e Terminal para ambiente de producao");
        if (servidor.empty()) servidor = producao;
        if (loja.empty()) api.DoException("Código de Loja não informado");
        if (terminal.empty()) api.DoException("Código de Terminal não informado");
    } else {
        api.GravarLog("Ajustando Loja e Terminal para ambiente de homologacao");
        if (servidor.empty()) servidor = "localhost";
        if (loja.empty()) loja = "00000000";
        if (terminal.empty()) terminal = "SE000001";
    }
    // Only the digits of the port are kept when they make a number above zero: "COM3" becomes "3".
    // A name without such a number goes as it is, and a blank one becomes AUTO_USB. The cut at
    // nine digits keeps the number within range.
    if (!TemNome(ParamAdicConfig, "PortaPinPad")) {
        std::string porta = pdv::Trim(api.DadosTerminal.PortaPinPad);
        const int64_t n = pdv::StrToIntDef(pdv::OnlyNumber(porta).substr(0, 9), 0);
        if (n > 0) porta = std::to_string(n);
        if (porta.empty()) porta = "AUTO_USB";
        Adicionar(ParamAdicConfig, "PortaPinPad", porta);
    }
    if (api.DadosTerminal.GravarLogTEF && !TemNome(ParamAdicConfig, "HabilitaTrace")) Adicionar(ParamAdicConfig, "HabilitaTrace", "1");
    if (api.DadosAutomacao.SuportaViasDiferenciadas && !TemNome(ParamAdicConfig, "MultiplosCupons"))
        Adicionar(ParamAdicConfig, "MultiplosCupons", "1");
    if (!TemNome(ParamAdicConfig, "VersaoAutomacaoCielo")) {
        // The value is ten columns wide, five for the application's name and five for its version:
        // "Caixa" and "1.2" give "Caixa1.2" and two blanks. When both are blank the fixed text
        // takes their place.
        std::string v = pdv::PadRight(api.DadosAutomacao.NomeAplicacao(), 5, ' ', true) +
                        pdv::PadRight(api.DadosAutomacao.VersaoAplicacao(), 5, ' ', true);
        if (pdv::Trim(v).empty()) v = "KIT  10101";
        Adicionar(ParamAdicConfig, "VersaoAutomacaoCielo", v);
    }
    std::string cliente;
    // Key 1 is the establishment's CNPJ and key 2 the software house's. With only the second
    // present the text would begin with ";", which is removed.
    if (!TemNome(ParamAdicConfig, "ParmsClient")) {
        if (!api.DadosEstabelecimento.CNPJ.empty()) cliente = "1=" + api.DadosEstabelecimento.CNPJ;
        if (!api.DadosAutomacao.CNPJSoftwareHouse.empty()) cliente += ";2=" + api.DadosAutomacao.CNPJSoftwareHouse;
        if (!cliente.empty() && cliente[0] == ';') cliente.erase(0, 1);
    }
    std::string comunicacao;
    if (emProducao) {
        std::vector<std::string> e;
        // A text in the registration token's form becomes a single TokenRegistro entry. Other text
        // is taken as a list split at ";", with empty pieces dropped: "A=1;;B=2" gives two
        // entries.
        if (EhTokenRegistro(paramCom)) {
            e.push_back("TokenRegistro=" + paramCom);
        } else {
            size_t a = 0;
            while (a <= paramCom.size() && !paramCom.empty()) {
                size_t b = paramCom.find(';', a);
                if (b == std::string::npos) b = paramCom.size();
                if (b > a) e.push_back(paramCom.substr(a, b - a));
                a = b + 1;
            }
        }
        // The communication type is supplied only when the list does not already name one, so a
        // configured type is kept.
        if (std::none_of(e.begin(), e.end(), [](const std::string& x) { return x.rfind("TipoComunicacaoExterna=", 0) == 0; }))
            e.push_back("TipoComunicacaoExterna=TLSGWP");
        for (const auto& x : e) comunicacao += (comunicacao.empty() ? "" : ";") + x;
    }
    // General and communication parameters share one bracketed group and the client data gets its
    // own, for example "[PortaPinPad=3;TipoComunicacaoExterna=TLSGWP];[ParmsClient=1=...;2=...]".
    // The ";" inside a group separates entries, the one between brackets separates groups.
    std::string cfg = Parametros(ParamAdicConfig, ";");
    if (!comunicacao.empty()) cfg += ";" + comunicacao;
    if (!cfg.empty()) {
        if (cfg[0] == ';') cfg.erase(0, 1);
        cfg = "[" + cfg + "]";
    }
    if (!cliente.empty()) cfg += ";[ParmsClient=" + cliente + "]";
    if (!cfg.empty() && cfg[0] == ';') cfg.erase(0, 1);
    const int32_t r = fTEFCliSiTefAPI->ConfiguraIntSiTefInterativo(servidor, loja, terminal, 0, cfg);
    // An empty text from TraduzirErroInicializacao means that the library accepted the
    // configuration.
    const std::string erro = TKitTEFCliSiTefAPI::TraduzirErroInicializacao(r);
    if (!erro.empty()) api.DoException(erro);
    // FormatarMensagemPinPad pads even an empty message to 16 blanks; trimming the end brings it
    // back to empty, and then no permanent message is set.
    const std::string msg = pdv::TrimRight(FormatarMensagemPinPad(api.DadosAutomacao.MensagemPinPad));
    if (!msg.empty()) fTEFCliSiTefAPI->DefineMensagemPermanentePinPad(msg);
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassCliSiTef::DesInicializar()
{
    fTEFCliSiTefAPI->SetInicializada(false);
    TKitTEFAPIClass::DesInicializar();
}

bool TKitTEFAPIClassCliSiTef::ExecutarFuncao(int32_t Funcao, Currency Valor)
{
    FazerRequisicao(Funcao, Valor);
    // The code 10000 means that the library wants to go on with its command loop; another code is
    // already the final result.
    if (fUltimoRetornoAPI == 10000) ContinuarRequisicao();
    // A start the library answered at once (no command loop) is over too;
    // left open it would refuse every later operation of this run.
    fIniciouRequisicao = false;
    TKitTEFResp& r = Resposta();
    r.Conteudo().GravaInformacao(899, 110, std::to_string(Funcao));
    if (pdv::Trim(r.Conteudo().LeInformacao(899, 105).AsString()).empty()) {
        const bool confirma = fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdPagamento ||
                              fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdCancelamento;
        r.Conteudo().GravaInformacao(899, 105, confirma ? "True" : "False");
    }
    if (fUltimoRetornoAPI != 0) return false;
    // The amount is kept in whole cents, so 12.50 is stored as "1250".
    r.Conteudo().GravaInformacao(899, 103, std::to_string(Valor.toCents(pdv::Rounding::HalfAwayFromZero)));
    return true;
}

// Starts a function in the library. It needs an initialised library and no other request in
// progress, clears the last response before the call and leaves the return code in
// fUltimoRetornoAPI for ExecutarFuncao.
void TKitTEFAPIClassCliSiTef::FazerRequisicao(int32_t Funcao, Currency Valor)
{
    TKitTEFAPI& api = KitTEFAPI();
    if (!fTEFCliSiTefAPI->Inicializada()) api.DoException("CliSiTEF não inicializado");
    if (fIniciouRequisicao) api.DoException("Requisição anterior não concluida");
    std::string doc;
    TDateTime dh;
    // Payments use the sale's own identifier and time, so several payments of one sale share a
    // document and can be closed together. Other functions get a document of their own from the
    // clock, fourteen digits of date and time.
    if (fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdPagamento) {
        doc = api.RespostasTEF().IdentificadorTransacao();
        dh = api.RespostasTEF().DataHoraIdentificador();
    } else {
        dh = pdv::Now();
        doc = pdv::FormatDateTimeStrftime(dh, "%Y%m%d%H%M%S");
    }
    const std::string data = pdv::FormatDateTimeStrftime(dh, "%Y%m%d"), hora = pdv::FormatDateTimeStrftime(dh, "%H%M%S");
    if (api.DadosAutomacao.AutoAtendimento && !TemNome(ParamAdicFuncao, "ExibeMsgOperadorPinpad"))
        Adicionar(ParamAdicFuncao, "ExibeMsgOperadorPinpad", "1");
    if (api.ExibicaoQRCode == TKitTEFAPIExibicaoQRCode::qrapiExibirAplicacao && !TemNome(ParamAdicFuncao, "DevolveStringQRCode"))
        Adicionar(ParamAdicFuncao, "DevolveStringQRCode", "1");
    const std::string adic = Parametros(ParamAdicFuncao, ";");
    // The list exists to avoid closing a document twice. A new request may use the same document
    // again and needs its own closing call, so the list starts empty.
    fDocumentosFinalizados.clear();
    Resposta().Clear();
    fUltimoRetornoAPI = fTEFCliSiTefAPI->IniciaFuncaoSiTefInterativo(Funcao, Valor.toBr(2), doc, data, hora,
                                                                     api.DadosTerminal.Operador, adic);
    // The closing call has to quote the document, date and time given at the start, so they are
    // kept in the record. They are written after Clear(), which would otherwise wipe them.
    Resposta().Conteudo().GravaInformacao(899, 102, doc);
    Resposta().Conteudo().GravaInformacao(899, 106, pdv::FormatDateTimeStrftime(dh, "%Y%m%d%H%M%S"));
    fIniciouRequisicao = true;
    // Additional parameters hold for one operation; left in place, they would be sent with the
    // next function too.
    ParamAdicFuncao.Clear();
    ParamAdicFinalizacao.Clear();
}

// Returns the code before the colon of the chosen option, so "1:NÃO" gives "1", and an option
// without a colon is returned whole. Indexes -1 and -2 come back as ":-1" and ":-2", which
// ContinuarRequisicao turns into navigation. Without a handler, or with another index outside the
// list, the answer is empty.
std::string TKitTEFAPIClassCliSiTef::PerguntarMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes)
{
    TKitTEFAPI& api = KitTEFAPI();
    if (!api.QuandoPerguntarMenu) return {};
    int32_t item = -1;
    api.QuandoPerguntarMenu(Titulo, Opcoes, item);
    if (item >= 0 && item < int32_t(Opcoes.size())) {
        const std::string& l = Opcoes[size_t(item)];
        return l.substr(0, l.find(':'));
    }
    if (item == -1) return ":-1";
    if (item == -2) return ":-2";
    return {};
}

// Carries out the library's commands until it returns something other than 10000. Each pass makes
// one call, acts on the command it gave (store a field, show a text, ask a question) and writes
// the answer into the same buffer, which the next call passes back.
void TKitTEFAPIClassCliSiTef::ContinuarRequisicao()
{
    TKitTEFAPI& api = KitTEFAPI();
    fIniciouRequisicao = true;
    bool esperaQR = false, ocultar = false;
    int32_t navegacao = 0;
    std::string titulo, resposta;
    std::vector<char> buf(kTamanhoBuffer, '\0');
    TKitTEFAPIDefinicaoCampo def;
    // The destructor runs on each way out, exceptions included. It drops the prepared answers, so
    // they cannot answer a later operation, frees the request flag and clears the screens.
    struct Fim {
        TKitTEFAPIClassCliSiTef& a;
        ~Fim()
        {
            a.RespostasPorTipo.Clear();
            a.fIniciouRequisicao = false;
            if (a.KitTEFAPI().QuandoExibirMensagem) a.KitTEFAPI().QuandoExibirMensagem("", TKitTEFAPITela::telaTodas, -1);
        }
    } fim{*this};
    auto mensagem = [&](const std::string& t, TKitTEFAPITela tela, int32_t ms) {
        if (api.QuandoExibirMensagem) api.QuandoExibirMensagem(t, tela, ms);
    };
    // A cancellation by the operator does not end the loop here; it sets the navigation value that
    // the next call takes to the library.
    auto aguardar = [&](TKitTEFAPIOperacaoAPI op) {
        if (!api.QuandoEsperarOperacao) return;
        bool cancelar = false;
        api.QuandoEsperarOperacao(op, cancelar);
        if (cancelar) navegacao = -1;
    };
    do {
        int32_t prox = 0, tipo = 0;
        int16_t tmin = 0, tmax = 0;
        const int32_t r = fTEFCliSiTefAPI->ContinuaFuncaoSiTefInterativo(prox, tipo, tmin, tmax, buf.data(), kTamanhoBuffer,
                                                                         navegacao, ocultar);
        // An abort asked while the library was busy wins over its answer.
        if (fUltimoRetornoAPI != -10000) fUltimoRetornoAPI = r;
        // Both values have just been handed over and apply to that one call. Kept, a single
        // cancellation would be repeated on the following calls.
        navegacao = 0;
        ocultar = false;
        resposta.clear();
        // The length is limited to the buffer in case no terminating zero is there. The raw text,
        // in the library's code page, is what gets stored; the UTF-8 copy is for screens and
        // questions.
        const std::string bruto = pdv::TrimRight(std::string(buf.data(), strnlen(buf.data(), buf.size())));
        const std::string texto = pdv::Windows1252ToUtf8(bruto);
        if (fUltimoRetornoAPI == 10000) {
            if (tipo > 0) {
                const std::string nome = std::to_string(tipo) + "=";
                // Looks for an answer prepared for this field type, such as "505=3" from
                // EfetuarPagamento. If the type occurs more than once the last line wins. Field
                // questions use it in place of asking, while the menus of commands 20 and 21 put
                // their own answer over it.
                for (const auto& l : RespostasPorTipo.Linhas())
                    if (l.compare(0, nome.size(), nome) == 0) resposta = l.substr(nome.size());
            }
            const int32_t tempo = tipo == 5005 ? 5000 : -1;
            switch (prox) {
            case 0:
                // For these three types the arrival itself is the information, so a fixed "True"
                // is stored; ConteudoToProperty compares field 29 with exactly that text.
                if (tipo == 15 || tipo == 25 || tipo == 29) Resposta().GravaInformacao(tipo, "True");
                else Resposta().GravaInformacao(tipo, bruto);
                // Some fields decide whether a closing call is due, and a value set here keeps
                // ExecutarFuncao from applying its default.
                if (tipo == 56 || tipo == 57 || tipo == 58) Resposta().Conteudo().GravaInformacao(899, 105, "False");
                if (tipo == 110) Resposta().Conteudo().GravaInformacao(899, 105, "True");
                // From this field on, the messages of command 3 also wait for the QR code to be
                // read, which gives the operator a chance to cancel.
                if (tipo == 107) esperaQR = true;
                break;
            case 1: mensagem(AjustarMensagem(texto), TKitTEFAPITela::telaOperador, tempo); break;
            case 2: mensagem(AjustarMensagem(texto), TKitTEFAPITela::telaCliente, tempo); break;
            case 3:
                mensagem(AjustarMensagem(texto), TKitTEFAPITela::telaTodas, tempo);
                if (esperaQR) aguardar(TKitTEFAPIOperacaoAPI::opapiLeituraQRCode);
                break;
            // The title arrives ahead of its menu, so it is kept until command 21 uses it or
            // command 14 clears it.
            case 4: titulo = AjustarMensagem(texto); break;
            case 11: mensagem("", TKitTEFAPITela::telaOperador, -1); break;
            case 12:
            case 16: mensagem("", TKitTEFAPITela::telaCliente, -1); break;
            case 13: mensagem("", TKitTEFAPITela::telaTodas, -1); break;
            case 14: titulo.clear(); break;
            case 15: mensagem(AjustarMensagem(texto), TKitTEFAPITela::telaCliente, -1); break;
            case 20: {
                // With nobody to ask, the answer is "1", which is the NÃO of the option list
                // below.
                if (!api.QuandoPerguntarMenu) {
                    resposta = "1";
                    break;
                }
                const std::string t = pdv::Trim(texto);
                resposta = PerguntarMenu(t.empty() ? "CONFIRMA ?" : t, {"0:SIM", "1:NÃO"});
                break;
            }
            // The options arrive in one text split at ";". "1:A VISTA;2:PARCELADO" gives two
            // entries, and choosing the second answers "2".
            case 21: {
                std::vector<std::string> opcoes;
                size_t a = 0;
                while (a < texto.size()) {
                    size_t b = texto.find(';', a);
                    if (b == std::string::npos) b = texto.size();
                    opcoes.push_back(texto.substr(a, b - a));
                    a = b + 1;
                }
                resposta = PerguntarMenu(titulo, opcoes);
                break;
            }
            case 22: mensagem(texto.empty() ? "PRESSIONE <ENTER>" : AjustarMensagem(texto), TKitTEFAPITela::telaOperador, 0); break;
            case 23: aguardar(TKitTEFAPIOperacaoAPI::opapiPinPad); break;
            case 30:
            case 31:
            case 34:
            case 35:
            case 41: {
                // The handler is called only when no prepared answer exists. A prepared answer
                // still goes through the amount format and the length limit below.
                if (resposta.empty() && api.QuandoPerguntarCampo) {
                    def.TituloPergunta = AjustarMensagem(texto);
                    def.TipoCampo = tipo;
                    def.TamanhoMinimo = tmin;
                    def.TamanhoMaximo = tmax;
                    def.MascaraDeCaptura.clear();
                    def.TipoDeEntrada = (prox == 30 || prox == 41) ? TKitTEFAPITiposEntrada::tedTodos : TKitTEFAPITiposEntrada::tedNumerico;
                    def.TipoEntradaCodigoBarras = TKitTEFAPITipoBarras::tbQualquer;
                    def.OcultarDadosDigitados = false;
                    if (prox == 34) def.MascaraDeCaptura = "@@@@@@@@@,@@";
                    if (prox == 35) def.TipoEntradaCodigoBarras = TKitTEFAPITipoBarras::tbLeitor;
                    if (prox == 41) def.OcultarDadosDigitados = true;
                    bool validado = true, cancelado = false;
                    std::string r2;
                    api.QuandoPerguntarCampo(def, r2, validado, cancelado);
                    resposta = cancelado ? ":-1" : r2;
                }
                const std::string tr = pdv::Trim(resposta);
                // Navigation codes must reach the end of the pass unchanged: they are neither
                // formatted as an amount nor stored as the value of the field.
                if (tr != "-1" && tr != ":-1" && tr != "-2" && tr != ":-2") {
                    // Command 34 expects an amount, so what was typed is rewritten with two
                    // decimals: "12.5" becomes "12,50".
                    if (prox == 34) resposta = LerDecimal(resposta).toBr(2);
                    // The library gives the field's maximum length.
                    if (tmax > 0 && resposta.size() > size_t(tmax)) resposta.resize(size_t(tmax));
                    // A hidden answer (a password) is neither kept nor logged.
                    if (prox == 41) ocultar = true;
                    else Resposta().GravaInformacao(tipo, pdv::Utf8ToWindows1252(resposta));
                }
                break;
            }
            case 50: if (api.QuandoExibirQRCode) api.QuandoExibirQRCode(AjustarMensagem(texto)); break;
            case 51: if (api.QuandoExibirQRCode) api.QuandoExibirQRCode(""); break;
            case 52:
                mensagem(AjustarMensagem(texto), TKitTEFAPITela::telaCliente, -1);
                aguardar(TKitTEFAPIOperacaoAPI::opapiLeituraQRCode);
                break;
            default: break;
            }
            // Answers that mean navigation go out through the separate parameter, -1 for the first
            // pair and 1 for the second. The text is emptied so that the code is not sent as data
            // as well.
            const std::string tr = pdv::Trim(resposta);
            if (tr == "-1" || tr == ":-1") {
                navegacao = -1;
                resposta.clear();
            } else if (tr == "-2" || tr == ":-2") {
                navegacao = 1;
                resposta.clear();
            }
        } else {
            api.GravarLog("*** Finalizando ContinuaFuncaoSiTefInterativo: STS = " + std::to_string(fUltimoRetornoAPI));
        }
        std::string ansi = pdv::Utf8ToWindows1252(resposta);
        // The answer and its terminating zero must fit the buffer.
        if (ansi.size() > size_t(kTamanhoBuffer - 1)) ansi.resize(size_t(kTamanhoBuffer - 1));
        std::memcpy(buf.data(), ansi.data(), ansi.size());
        // The zero ends the answer where it is shorter than the text the library left in the
        // buffer; an empty answer goes back as an empty string.
        buf[ansi.size()] = '\0';
    } while (fUltimoRetornoAPI == 10000);
}

// Fills the properties of the last response and then corrects them. ConteudoToProperty has to run
// before the return code is examined, because it sets Sucesso and Confirmar itself and would undo
// the correction.
void TKitTEFAPIClassCliSiTef::InterpretarDadosDaTransacao()
{
    TKitTEFAPI& api = KitTEFAPI();
    TKitTEFResp& r = api.UltimaRespostaTEF();
    api.GravarLog("TKitTEFAPIClassCliSiTef.InterpretarRespostaAPI");
    api.GravarLog(TKitTEFCliSiTefAPI::MascararDigitos(r.ConteudoParaArquivo().Texto()));
    r.ViaClienteReduzida = api.DadosAutomacao.ImprimeViaClienteReduzida;
    r.ConteudoToProperty();
    // During a live operation the library's own result decides: fields and
    // receipt lines followed by an error are not an approval.
    if (fUltimoRetornoAPI != 0) {
        r.Sucesso = false;
        r.Confirmar = false;
        r.TextoEspecialOperador = TKitTEFCliSiTefAPI::TraduzirErroTransacao(fUltimoRetornoAPI);
    }
}

// Function 0 is the general payment, used for cash, for an empty set of cards, for credit and
// debit together and for sets that match nothing below. The tests run in order, so credit with
// voucher gives 3 and voucher alone gives 5.
int32_t TKitTEFAPIClassCliSiTef::FuncaoPagamento(TKitTEFModalidadePagamento m, const TKitTEFTiposCartao& c)
{
    using M = TKitTEFModalidadePagamento;
    using T = TKitTEFTipoCartao;
    if (m == M::tefmpDinheiro) return 0;
    if (m == M::tefmpCheque) return 1;
    if (m == M::tefmpCarteiraVirtual) return 122;
    const bool cr = c.count(T::teftcCredito), de = c.count(T::teftcDebito);
    if (c.empty() || (cr && de)) return 0;
    if (de) return 2;
    if (cr) return 3;
    if (c.count(T::teftcVoucher)) return 5;
    if (c.count(T::teftcFrota)) return 7;
    if (c.count(T::teftcPrivateLabel)) return 15;
    return 0;
}

// Collects the codes for the function and the financing, then sorts them and drops repeats.
// Function 2 at sight gives "10;17;18;19;27;28;35;44;45;3003;3024;3031;3988", where 3988 was added
// twice and appears once.
std::string TKitTEFAPIClassCliSiTef::ListaRestricoes(int32_t f, TKitTEFModalidadeFinanciamento fin)
{
    using F = TKitTEFModalidadeFinanciamento;
    std::string l;
    auto add = [&](const char* s) { l += std::string(s) + ";"; };
    if (f != 0 && f != 1) add("10");
    if (f == 2) add("19;3003;3024;3031");
    if (f == 3) add("36;3004;3049;3052;3053;3480");
    switch (fin) {
    case F::tefmfAVista:
        add("18;35;44"); add("17;45"); add("28;3988"); add("27;3988");
        // Functions 2 and 3 added their own group above; function 0 had neither, so it gets both.
        if (f == 0) { add("19;3003;3024;3031"); add("36;3004;3049;3052;3053;3480"); }
        break;
    case F::tefmfParceladoEmissor: add("16;24;26;34"); add("17;45"); add("27;3988"); break;
    case F::tefmfParceladoEstabelecimento: add("16;24;26;34"); add("17;45"); add("28;3988"); break;
    case F::tefmfPredatado: add("16;24;26;34"); add("28;3988"); add("27;3988"); break;
    default: break;
    }
    // Numbers sorted, zeros and repeats dropped.
    std::set<int64_t> codigos;
    size_t a = 0;
    while (a < l.size()) {
        size_t b = l.find(';', a);
        if (b == std::string::npos) b = l.size();
        const int64_t n = pdv::StrToIntDef(l.substr(a, b - a), 0);
        if (n != 0) codigos.insert(n);
        a = b + 1;
    }
    std::string out;
    for (int64_t n : codigos) out += (out.empty() ? "" : ";") + std::to_string(n);
    return out;
}

// Prepares the restriction codes and the answers already known, then runs the payment function.
// Zero and negative amounts are refused before the library is involved.
bool TKitTEFAPIClassCliSiTef::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                               const TKitTEFTiposCartao& CartoesAceitos,
                                               TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                               TDateTime DataPreDatado, const std::string& DadosAdicionais)
{
    VerificarIdentificadorVendaInformado();
    if (ValorPagto <= Currency()) KitTEFAPI().DoException("Valor do Pagamento inválido");
    const int32_t f = FuncaoPagamento(Modalidade, CartoesAceitos);
    std::string lista;
    // Codes from the caller come from two places, DadosAdicionais and ParamAdicFuncao, and are
    // joined in one list. If that list has content, it replaces the one ListaRestricoes would
    // build, it does not add to it.
    const std::string dados = pdv::Trim(DadosAdicionais), adic = Parametros(ParamAdicFuncao, ";");
    if (!dados.empty()) lista += ";" + dados;
    if (!adic.empty()) lista += ";" + adic;
    while (!lista.empty() && (lista.front() == ';' || lista.front() == '[')) lista.erase(0, 1);
    while (!lista.empty() && (lista.back() == ';' || lista.back() == ']')) lista.pop_back();
    std::string codigos;
    if (lista.empty()) {
        codigos = ListaRestricoes(f, Financiamento);
    } else {
        // The caller's list, normalised the same way.
        std::set<int64_t> c;
        size_t a = 0;
        while (a < lista.size()) {
            size_t b = lista.find(';', a);
            if (b == std::string::npos) b = lista.size();
            const int64_t n = pdv::StrToIntDef(lista.substr(a, b - a), 0);
            if (n != 0) c.insert(n);
            a = b + 1;
        }
        for (int64_t n : c) codigos += (codigos.empty() ? "" : ";") + std::to_string(n);
    }
    // The codes of ParamAdicFuncao are already part of the list, so it is emptied first and they
    // are not sent twice. When no code remains, the parameters stay as they were.
    if (!codigos.empty()) {
        ParamAdicFuncao.Clear();
        ParamAdicFuncao.AdicionarLinha("[" + codigos + "]");
    }
    // These answer the library's questions on instalments and pre-dated day without the operator.
    // A zero count or date prepares nothing, so the question is asked if it comes.
    if (Parcelas != 0) DefinirNumero(RespostasPorTipo, 505, std::to_string(Parcelas));
    if (!pdv::IsZeroDate(DataPreDatado)) DefinirNumero(RespostasPorTipo, 506, pdv::FormatDateTimeStrftime(DataPreDatado, "%d%m%Y"));
    return ExecutarFuncao(f, ValorPagto);
}

bool TKitTEFAPIClassCliSiTef::EfetuarAdministrativa(TKitTEFOperacao o)
{
    using O = TKitTEFOperacao;
    // The value -1 marks an operation without a function, because 0 is a valid one, the general
    // payment.
    int32_t c = -1;
    switch (o) {
    case O::tefopPagamento: c = 0; break;
    case O::tefopAdministrativo: c = 110; break;
    case O::tefopTesteComunicacao:
    case O::tefopVersao: c = 111; break;
    case O::tefopFechamento: c = 999; break;
    case O::tefopCancelamento: c = 200; break;
    case O::tefopReimpressao: c = 112; break;
    case O::tefopPrePago: c = 314; break;
    case O::tefopPreAutorizacao: c = 115; break;
    case O::tefopConsultaSaldo: c = 600; break;
    case O::tefopConsultaCheque: c = 1; break;
    case O::tefopPagamentoConta: c = 310; break;
    default: break;
    }
    if (c < 0) {
        KitTEFAPI().DoException(std::string("Função Administrativa: ") + NomeEnum(o) + " não suportada por: " + NomeClasse());
        return false;
    }
    return EfetuarAdministrativa(std::to_string(c));
}

bool TKitTEFAPIClassCliSiTef::EfetuarAdministrativa(const std::string& cod)
{
    // A text that is not a number runs 110, the same function as tefopAdministrativo. The amount
    // is zero for administrative functions.
    return ExecutarFuncao(int32_t(pdv::StrToIntDef(cod, 110)), Currency());
}

// Prepares the amount, date and NSU of the original transaction as answers, so that the operator
// is not asked for them, and then chooses the cancellation function.
bool TKitTEFAPIClassCliSiTef::CancelarTransacao(const std::string& NSU, const std::string&, TDateTime DataHoraTransacao,
                                                Currency Valor, const std::string& CodigoFinalizacao, const std::string&)
{
    DefinirNumero(RespostasPorTipo, 146, Valor.toString(2, ','));
    DefinirNumero(RespostasPorTipo, 147, Valor.toString(2, ','));
    DefinirNumero(RespostasPorTipo, 515, pdv::FormatDateTimeStrftime(DataHoraTransacao, "%d%m%Y"));
    DefinirNumero(RespostasPorTipo, 516, NSU);
    int32_t f = OperacaoCancelamento;
    // The first two digits carry the card type, as in field 100: "01" is debit and uses 211, "02"
    // is credit and uses 210. With another or an empty code OperacaoCancelamento applies.
    const int64_t pre = pdv::StrToIntDef(CodigoFinalizacao.substr(0, std::min<size_t>(2, CodigoFinalizacao.size())), 0);
    if (pre == 1) f = 211;
    else if (pre == 2) f = 210;
    return ExecutarFuncao(f, Valor);
}

// Finds the stored response to learn its document, its time and whether a closing call is due, and
// then closes it. If no response is found, the call still goes ahead with an empty document, for
// which FinalizarFuncao takes the identifier of the current sale.
void TKitTEFAPIClassCliSiTef::FinalizarTransacao(const std::string& Rede, const std::string& NSU,
                                                 const std::string& CodigoFinalizacao, TKitTEFStatusTransacao AStatus)
{
    TKitTEFAPIRespostas& store = KitTEFAPI().RespostasTEF();
    std::string doc;
    TDateTime dh = 0;
    bool precisa = true;
    std::string adicionada;
    if (!NSU.empty() || CodigoFinalizacao.empty()) {
        const int i = store.AcharTransacao(Rede, NSU, CodigoFinalizacao);
        if (i >= 0) {
            TKitTEFResp& r = store.Items(i);
            doc = r.DocumentoVinculado;
            dh = r.Conteudo().LeInformacao(899, 106).AsTimeStampSQL();
            precisa = pdv::Trim(r.Conteudo().LeInformacao(899, 105).AsString()) == "True";
            if (FinalizarTransacaoIndividual) {
                // In individual mode the payment's own number is added, since several payments
                // share the document. It is removed after the call so that it does not go along
                // with the next payment.
                adicionada = "{NumeroPagamentoCupom=" + std::to_string(r.IdPagamento) + "}";
                ParamAdicFinalizacao.AdicionarLinha(adicionada);
            }
        }
    } else {
        // Without an NSU the finalisation code is taken as the document number, and the first
        // response with that document decides. Records made by CarregarRespostasPendentes come
        // this way: their NSU is empty and their Finalizacao is the document.
        doc = CodigoFinalizacao;
        for (int i = 0; i < store.Count(); ++i) {
            TKitTEFResp& r = store.Items(i);
            if (r.DocumentoVinculado != doc) continue;
            dh = r.Conteudo().LeInformacao(899, 106).AsTimeStampSQL();
            precisa = pdv::Trim(r.Conteudo().LeInformacao(899, 105).AsString()) == "True";
            break;
        }
    }
    if (precisa)
        FinalizarFuncao(AStatus == TKitTEFStatusTransacao::tefstsSucessoAutomatico ||
                            AStatus == TKitTEFStatusTransacao::tefstsSucessoManual,
                        doc, dh);
    if (!adicionada.empty()) ParamAdicFinalizacao.RemoverLinha(adicionada);
    fIniciouRequisicao = false;
}

void TKitTEFAPIClassCliSiTef::FinalizarFuncao(bool Confirmar, std::string Documento, TDateTime DataHora)
{
    TKitTEFAPIRespostas& store = KitTEFAPI().RespostasTEF();
    if (Documento.empty()) Documento = store.IdentificadorTransacao();
    if (DataHora == 0) DataHora = store.DataHoraIdentificador();
    // A closing call covers the whole document. When a sale was paid with two cards, the first
    // call closes both and the second returns here. In individual mode each payment is closed by
    // itself, so the check does not apply.
    if (!FinalizarTransacaoIndividual) {
        if (fDocumentosFinalizados.find(Documento + "|") != std::string::npos) return;
        fDocumentosFinalizados += Documento + "|";
    }
    std::string adic;
    // The lines are joined without a separator; the entry FinalizarTransacao adds brings its own
    // braces.
    for (const auto& l : ParamAdicFinalizacao.Linhas()) adic += l;
    fTEFCliSiTefAPI->FinalizaFuncaoSiTefInterativo(Confirmar ? 1 : 0, Documento,
                                                   pdv::FormatDateTimeStrftime(DataHora, "%Y%m%d"),
                                                   pdv::FormatDateTimeStrftime(DataHora, "%H%M%S"), pdv::Trim(adic));
}

// Rebuilds the list of pending transactions from what the library reports, not from the files.
// Stored responses not marked as sent are deleted first, and function 130 then supplies the
// pending ones, each added as a new record.
void TKitTEFAPIClassCliSiTef::CarregarRespostasPendentes(TKitTEFAPIRespostas& Lista)
{
    Lista.CarregarRespostasDoDiretorioTrabalho();
    // The walk goes backwards because deleting an entry moves the later ones down; going forwards,
    // the neighbour of a deleted entry would be skipped.
    for (int i = Lista.Count() - 1; i >= 0; --i)
        if (!Lista.Items(i).CNFEnviado()) Lista.ApagarRespostaTEF(i);
    ExecutarFuncao(130, Currency());
    TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
    // Field 210 holds the number of pending transactions; zero, or no number, means that there is
    // nothing to add.
    if (pdv::StrToIntDef(u.Conteudo().LeInformacao(210, 0).AsString(), 0) == 0) return;
    // Fields with the same sequence belong to one transaction, numbered from 1 by GravaInformacao,
    // and the first blank document ends the list.
    for (int s = 1;; ++s) {
        TKitTEFArquivo& c = u.Conteudo();
        auto L = [&](int id) { return pdv::Trim(pdv::Windows1252ToUtf8(c.LeInformacao(id, s).AsBinary())); };
        const std::string doc = L(160);
        if (doc.empty()) break;
        const std::string id = L(161), data = L(163), hora = L(164);
        TKitInformacao valor;
        valor.SetAsString(L(1319));
        TKitTEFRespCliSiTef r;
        r.Conteudo().GravaInformacao(899, 100, "CRT");
        r.Conteudo().GravaInformacao(899, 102, doc);
        r.Conteudo().GravaInformacao(899, 500, id);
        r.Conteudo().GravaInformacao(899, 106, data + hora);
        // The record gets the lines a normal payment would have, so FinalizarTransacao can treat
        // it alike; this one makes it send the closing call.
        r.Conteudo().GravaInformacao(899, 105, "True");
        r.Conteudo().GravaInformacao(105, 0, data + hora);
        r.Conteudo().GravaInformacao(899, 103, std::to_string(valor.AsFloat().toCents()));
        // With this code ConteudoToProperty marks the record for confirmation although it has no
        // receipt.
        r.Conteudo().GravaInformacao(899, 110, "130");
        r.ConteudoToProperty();
        r.Finalizacao = doc;
        r.DocumentoVinculado = doc;
        const int k = Lista.AdicionarRespostaTEF(r);
        // The last changes are made on the entry in the list, since the local record ends with
        // this pass. Emptying the NSU makes FinalizarTransacao search by document.
        TKitTEFResp& g = Lista.Items(k);
        g.NSU.clear();
        g.SetCNFEnviado(false);
        g.Confirmar = true;
    }
}

void TKitTEFAPIClassCliSiTef::ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus)
{
    TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
    // A copy is taken before the transaction is closed because the message below still needs the
    // code.
    const std::string fin = u.Finalizacao;
    FinalizarTransacao(u.Rede, u.NSU, fin, AStatus);
    if (!KitTEFAPI().QuandoExibirMensagem) return;
    if (StatusDeSucesso(AStatus))
        KitTEFAPI().QuandoExibirMensagem("Transação T.E.F. realizada com sucesso.\nPara reimpressão, favor solicitar o último "
                                         "cupom.\n" + fin + "\nNo caso da Cielo, utilize apenas os 6 últimos dígitos",
                                         TKitTEFAPITela::telaOperador, 0);
    else
        KitTEFAPI().QuandoExibirMensagem("Transação T.E.F. não efetuada.", TKitTEFAPITela::telaOperador, 0);
}

// Runs function 789 with its questions answered in advance: data type, lengths and waiting time.
// The data read comes back in field 2971; a failed function gives an empty text, and the card
// number is refused.
std::string TKitTEFAPIClassCliSiTef::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen,
                                                     int16_t MaxLen)
{
    if (TipoDado == TKitTEFAPIDadoPinPad::dpNumeroCartao) {
        KitTEFAPI().DoException(std::string("Captura Tipo: ") + NomeEnum(TipoDado) + " não suportada por: " + NomeClasse());
        return {};
    }
    char hex[16];
    // The type goes out as a hexadecimal number counted from 1, so an enum value of 9 is sent as
    // "A".
    std::snprintf(hex, sizeof hex, "%X", int(TipoDado) + 1);
    // The default limits apply only when both are zero; a single zero is kept as the caller's
    // choice.
    if (MinLen == 0 && MaxLen == 0) ObterMinMaxDadoPinPad(TipoDado, MinLen, MaxLen);
    // Large values are scaled down by size: 30000 becomes 30, 500 becomes 5, and 60 stays 60.
    const int32_t seg = TimeOut > 1000 ? TimeOut / 1000 : TimeOut > 100 ? TimeOut / 100 : TimeOut;
    DefinirNumero(RespostasPorTipo, 2967, hex);
    DefinirNumero(RespostasPorTipo, 2968, std::to_string(MinLen));
    DefinirNumero(RespostasPorTipo, 2969, std::to_string(MaxLen));
    DefinirNumero(RespostasPorTipo, 2970, std::to_string(seg));
    if (!ExecutarFuncao(789, Currency())) return {};
    return pdv::Trim(pdv::Windows1252ToUtf8(KitTEFAPI().UltimaRespostaTEF().Conteudo().LeInformacao(2971, 0).AsBinary()));
}

void TKitTEFAPIClassCliSiTef::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    fTEFCliSiTefAPI->EscreveMensagemPinPad(FormatarMensagemPinPad(MsgPinPad));
}

std::string TKitTEFAPIClassCliSiTef::VersaoAPI()
{
    std::string a, b;
    // The library fills two texts and only the first is returned. A return code that translates to
    // an error text raises that error instead.
    const int32_t r = fTEFCliSiTefAPI->ObtemVersao(a, b);
    const std::string erro = TKitTEFCliSiTefAPI::TraduzirErroTransacao(r);
    if (!erro.empty()) KitTEFAPI().DoException(erro);
    return a;
}

}  // namespace pdv::tef
