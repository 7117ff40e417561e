#pragma once
// The TEF exchange content and the response of one TEF transaction.
//
// Every TEF answer is a list of lines "NNN-SSS = valor" (identification,
// three-digit sequence, value), the layout the acquirers' TEF managers have
// used since the text-file exchange: the same text is the format of the
// response files kept in the working folder, so a transaction can still be
// confirmed, reversed or reprinted after a restart. Texts are UTF-8 in
// memory; files are Windows-1252 with CR LF, as the TEF managers write them.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::tef {

// How a library that closes the previous run's open session itself, at the
// first connection of a start, left that run's unconfirmed transactions.
enum class TKitTEFPendenteNaBiblioteca { tefpbNenhum, tefpbConfirmada, tefpbDesfeita };

using pdv::Currency;
using pdv::TDateTime;

class EKitTEFErro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EKitTEFArquivo : public EKitTEFErro {
public:
    using EKitTEFErro::EKitTEFErro;
};
// A file under a stored name that is no regular file of ours (a link, a
// FIFO, a device, or too large to be a response).
class EKitTEFArquivoRecusado : public EKitTEFArquivo {
public:
    using EKitTEFArquivo::EKitTEFArquivo;
};

// The key of a numbered line: the identification with at least three digits,
// "-", the sequence in exactly three (a longer one keeps its first three).
std::string FormatarChaveTEF(int Identificacao, int Sequencia);

// One value of the content with its typed readers and writers. The text
// forms are part of the file format: money in whole cents (at least three
// digits), dates DDMMYYYY, times HHNNSS, time stamps DDMMHHNNSS, SQL time
// stamps YYYYMMDDHHNNSS; a zero number or date is written as an empty value.
class TKitInformacao {
public:
    int FloatDecimalDigits = 2;

    const std::string& AsString() const { return fValor; }
    void SetAsString(std::string_view v) { fValor = std::string(v); }

    int32_t AsInteger() const;
    void SetAsInteger(int64_t v);
    int64_t AsInt64() const;
    void SetAsInt64(int64_t v) { SetAsInteger(v); }
    // Money: digits without "," and "." divided by 10^FloatDecimalDigits.
    Currency AsFloat() const;
    void SetAsFloat(Currency v);
    // False when the text is there but reads as no amount (letters, more
    // digits than any amount has): AsFloat gives 0 for it.
    bool ValorLido() const;
    bool AsBoolean() const { return fValor == "1"; }
    void SetAsBoolean(bool v) { fValor = v ? "1" : "0"; }
    TDateTime AsDate() const;
    void SetAsDate(TDateTime v);
    TDateTime AsTime() const;
    void SetAsTime(TDateTime v);
    TDateTime AsTimeStamp() const;
    void SetAsTimeStamp(TDateTime v);
    TDateTime AsTimeStampSQL() const;
    void SetAsTimeStampSQL(TDateTime v);
    // Bytes below 32 and from 128 up as "\xHH"; the rest as they are.
    std::string AsBinary() const;
    void SetAsBinary(std::string_view bytes);

private:
    std::string fValor;
};

// One parsed line.
class TKitTEFLinha {
public:
    virtual ~TKitTEFLinha() = default;
    virtual const std::string& Linha() const { return fLinha; }
    virtual void SetLinha(std::string_view texto);

    int32_t Identificacao() const { return fIdentificacao; }
    int16_t Sequencia() const { return fSequencia; }
    // The text before the first " = ", or the key of the two numbers.
    std::string Chave() const;
    TKitInformacao& Informacao() { return fInformacao; }
    const TKitInformacao& Informacao() const { return fInformacao; }

private:
    std::string fLinha;
    int32_t fIdentificacao = 0;
    int16_t fSequencia = 0;
    bool fTemChave = false;
    std::string fChave;
    TKitInformacao fInformacao;
};

// The content: lines kept in ascending text order. A read returns the one
// shared line object, valid until the next read of the same content.
class TKitTEFArquivo {
public:
    virtual ~TKitTEFArquivo() = default;

    // Removes the line of the key, then adds "Chave = Informacao" unless the
    // value is empty. CR and LF inside the value are written as blanks: a
    // value is one line, and a line break in an acquirer's text must not
    // plant another key in a stored response.
    virtual void GravaInformacao(std::string_view Chave, std::string_view Informacao);
    virtual void GravaInformacao(std::string_view Chave, const TKitInformacao& Informacao);
    virtual void GravaInformacao(int Identificacao, int Sequencia, std::string_view Informacao);
    virtual void GravaInformacao(int Identificacao, int Sequencia, const TKitInformacao& Informacao);
    virtual const TKitInformacao& LeInformacao(int Identificacao, int Sequencia);
    virtual const TKitInformacao& LeInformacao(std::string_view Chave);
    virtual TKitTEFLinha& LeLinha(int Identificacao, int Sequencia);
    virtual TKitTEFLinha& LeLinha(std::string_view Chave);

    void Clear() { fLinhas.clear(); }
    int Count() const { return int(fLinhas.size()); }
    // The line at Index, parsed (the shared line object).
    TKitTEFLinha& Linha(int Index);
    int AchaLinha(int Identificacao, int Sequencia) const;
    int AchaLinha(std::string_view Chave) const;
    const std::vector<std::string>& Conteudo() const { return fLinhas; }
    // Adds one raw line in its sorted place (loading and copying).
    void AdicionarLinha(std::string_view linha);

    // Replaces the file with the lines (Windows-1252, CR LF) through a
    // temporary file renamed over it, mode 0600; with DoFlushToDisk the data
    // and the folder are flushed to disk before this returns. With no lines
    // an existing file is left as it is. Throws EKitTEFArquivo on failure.
    void GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk = true) const;
    // Clears, then loads the file (Windows-1252, or UTF-8 after a byte-order
    // mark). Throws EKitTEFArquivo "Arquivo: %s não encontrado".
    void LeArquivo(const std::string& NomeArquivo);
    // The bytes of a stored file: a regular file only, opened without
    // following a link and without blocking, of at most kTamanhoMaximo bytes.
    // Throws EKitTEFArquivo when it cannot be read, EKitTEFArquivoRecusado
    // when it is no such file.
    static std::string LerBytes(const std::string& NomeArquivo);
    static constexpr std::size_t kTamanhoMaximo = 1 << 20;
    // Clears, then takes the lines of a file's bytes as LeArquivo reads them.
    void CarregarBytes(std::string_view bytes);
    // The lines as the file holds them (UTF-8 here, CR LF).
    std::string Texto() const;

private:
    std::vector<std::string> fLinhas;
    TKitTEFLinha fLinha;
};

// Numbered parameters passed to an acquirer library: "codigo=valor" lines.
class TKitTEFParametros {
public:
    std::string ValueInfo(uint16_t AInfo) const;
    // An empty value removes the line.
    void SetValueInfo(uint16_t AInfo, std::string_view valor);
    const std::vector<std::string>& Linhas() const { return fLinhas; }
    // Lines that are not numbered parameters ("Nome=valor", "[lista]").
    void AdicionarLinha(std::string_view linha) { fLinhas.emplace_back(linha); }
    void RemoverLinha(std::string_view linha) { std::erase(fLinhas, std::string(linha)); }
    void Clear() { fLinhas.clear(); }

private:
    std::vector<std::string> fLinhas;
};

// ---- the response ---------------------------------------------------------

enum class TKitTEFRespParceladoPor { parcNenhum, parcADM, parcLoja };
enum class TKitTEFRespTipoOperacao { opOutras, opAvista, opParcelado, opPreDatado };

struct TKitTEFRespParcela {
    TDateTime Vencimento = 0;
    Currency Valor;
    std::string NSUParcela;
    void Clear() { *this = {}; }
    void Assign(const TKitTEFRespParcela& s) { *this = s; }
};

struct TKitTEFRespCB {
    Currency Acrescimo;
    TDateTime DataVencimento = 0, DataPagamento = 0;
    Currency Desconto;
    std::string Documento, NSUCancelamento, NSUTransacaoCB;
    int32_t TipoDocumento = 0;
    Currency ValorOriginal, ValorPago;
    void Clear() { *this = {}; }
    void Assign(const TKitTEFRespCB& s) { *this = s; }
};

struct TKitTEFRespNFCeSAT {
    std::string CodCredenciadora, CNPJCredenciadora, Bandeira, Autorizacao, DonoCartao, DataExpiracao,
        UltimosQuatroDigitos;
    void Clear() { *this = {}; }
    void Assign(const TKitTEFRespNFCeSAT& s) { *this = s; }
};

class TKitTEFRespParcelas {
public:
    int Count() const { return int(fItens.size()); }
    TKitTEFRespParcela& Objects(int i) { return fItens.at(size_t(i)); }
    const TKitTEFRespParcela& Objects(int i) const { return fItens.at(size_t(i)); }
    int Add(const TKitTEFRespParcela& p) { fItens.push_back(p); return Count() - 1; }
    void Insert(int i, const TKitTEFRespParcela& p) { fItens.insert(fItens.begin() + i, p); }
    void Clear() { fItens.clear(); }
    void Assign(const TKitTEFRespParcelas& s) { fItens = s.fItens; }

private:
    std::vector<TKitTEFRespParcela> fItens;
};

class TKitTEFRespListaCB {
public:
    Currency TotalTitulos, TotalTitulosNaoPago;
    int Count() const { return int(fItens.size()); }
    TKitTEFRespCB& Objects(int i) { return fItens.at(size_t(i)); }
    const TKitTEFRespCB& Objects(int i) const { return fItens.at(size_t(i)); }
    int Add(const TKitTEFRespCB& p) { fItens.push_back(p); return Count() - 1; }
    void Insert(int i, const TKitTEFRespCB& p) { fItens.insert(fItens.begin() + i, p); }
    void Clear() { fItens.clear(); TotalTitulos = {}; TotalTitulosNaoPago = {}; }
    void Assign(const TKitTEFRespListaCB& s) { *this = s; }

private:
    std::vector<TKitTEFRespCB> fItens;
};

// How a key that carries card data is kept in a response file.
enum class TKitTEFDadoCartao {
    NumeroCartao,  // kept as its first six and last four digits
    Omitir,        // expiry, security code, password, track data: left out
};
struct TKitTEFChaveCartao {
    std::string Chave;  // "NNN-SSS"
    TKitTEFDadoCartao Tratamento;
};

// One TEF transaction (payment, cancellation or administrative operation).
// Each adapter derives its own response class and overrides
// ConteudoToProperty to read its lines; this base knows only the internal
// lines of identification 899.
class TKitTEFResp {
public:
    TKitTEFResp();
    virtual ~TKitTEFResp() = default;

    virtual bool TransacaoAprovada() const { return Sucesso; }
    // Deep copy of every field, then ConteudoToProperty of this object's class.
    virtual void Assign(const TKitTEFResp& Source);
    virtual void ConteudoToProperty() {}
    virtual void ProcessarTipoInterno(TKitTEFLinha& ALinha);
    virtual void Clear();
    // The keys of this adapter's lines that carry card data (none here).
    virtual std::vector<TKitTEFChaveCartao> ChavesDadosCartao() const { return {}; }

    // Clear, read the file, ConteudoToProperty.
    void LeArquivo(const std::string& NomeArquivo);
    // The same from the file's bytes.
    void CarregarBytes(std::string_view bytes);
    const TKitInformacao& LeInformacao(int Identificacao, int Sequencia) { return fConteudo.LeInformacao(Identificacao, Sequencia); }
    // The content as it may be written to a file: card data masked or left out.
    TKitTEFArquivo ConteudoParaArquivo() const;
    // Writes ConteudoParaArquivo to the file, durably.
    void GravarArquivo(const std::string& NomeArquivo) const;

    TKitTEFArquivo& Conteudo() { return fConteudo; }
    const TKitTEFArquivo& Conteudo() const { return fConteudo; }
    const std::string& Header() const { return fHeader; }
    int32_t ID() const { return fID; }

    const std::string& PAN() const { return fPAN; }
    void SetPAN(std::string_view v);
    bool CNFEnviado() const { return fCNFEnviado; }
    // Also writes line 899-001 ("S"/"N"); the file is rewritten by the store.
    void SetCNFEnviado(bool v);
    // The confirmation was asked of the acquirer (line 899-002): a run
    // stopped before its answer asks it again, never undoes it.
    bool ConfirmacaoPedida() const { return fConfirmacaoPedida; }
    void SetConfirmacaoPedida(bool v);
    const std::string& ArqBackup() const { return fArqBackup; }
    void SetArqBackup(std::string_view v);

    std::string DocumentoVinculado;
    Currency ValorTotal, ValorOriginal, Saque, Desconto, TaxaServico;
    // The approved amount as the acquirer wrote it, when it reads as no
    // amount (ValorTotal is then 0); empty otherwise.
    std::string ValorIlegivel;
    int32_t Moeda = 0;
    std::string CMC7;
    char TipoPessoa = ' ';
    std::string DocumentoPessoa;
    TDateTime DataCheque = 0;
    std::string Rede, NSU, Finalizacao, StatusTransacao;
    int32_t TipoTransacao = 0;
    std::string CodigoAutorizacaoTransacao;
    int64_t NumeroLoteTransacao = 0;
    TDateTime DataHoraTransacaoHost = 0, DataHoraTransacaoLocal = 0;
    int32_t TipoParcelamento = 0, QtdParcelas = 0;
    TDateTime DataPreDatado = 0;
    std::string NSUTransacaoCancelada;
    TDateTime DataHoraTransacaoCancelada = 0;
    int32_t QtdLinhasComprovante = 0;
    std::string TextoEspecialOperador, TextoEspecialCliente, Autenticacao;
    std::string Banco, Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC;
    std::string NomeAdministradora;
    TDateTime DataHoraTransacaoComprovante = 0;
    std::string Trailer, BIN, CodigoBandeiraPadrao;
    TKitTEFRespListaCB CorrespBancarios;
    std::string CodigoOperadoraCelular, NomeOperadoraCelular, NumeroRecargaCelular;
    Currency ValorRecargaCelular;
    TKitTEFRespParcelas Parcelas;
    std::vector<std::string> ImagemComprovante1aVia, ImagemComprovante2aVia;
    std::string ArqRespPendente;
    bool Confirmar = false;
    bool ViaClienteReduzida = false;
    TDateTime DataVencimento = 0;
    std::string Instituicao, ModalidadePagto, ModalidadePagtoDescrita, ModalidadePagtoExtenso, CodigoRedeAutorizada;
    bool Debito = false, Credito = false, Voucher = false, Digitado = false;
    TKitTEFRespParceladoPor ParceladoPor = TKitTEFRespParceladoPor::parcNenhum;
    Currency ValorEntradaCDC;
    TDateTime DataEntradaCDC = 0;
    TKitTEFRespTipoOperacao TipoOperacao = TKitTEFRespTipoOperacao::opOutras;
    std::string QRCode, IdCarteiraDigital, NomeCarteiraDigital, CodigoPSP, NSU_TEF, EndToEndID;
    TKitTEFRespNFCeSAT NFCeSAT;
    int32_t IdPagamento = 0, IdRespostaFiscal = 0;
    std::string SerialPOS, Estabelecimento;
    bool Sucesso = false;

protected:
    TKitTEFResp(const TKitTEFResp&) = default;
    TKitTEFResp& operator=(const TKitTEFResp&) = default;
    // The header is stamped by the adapter base when an operation ends.
    friend class TKitTEFAPIComumClass;
    void SetHeader(std::string_view h) { fHeader = std::string(h); }
    void SetID(int32_t id) { fID = id; }

private:
    void ExtrairBIN();
    void ExtrairUltimosQuatroDigitos();

    TKitTEFArquivo fConteudo;
    std::string fHeader;
    int32_t fID = 0;
    std::string fPAN;
    bool fCNFEnviado = false;
    bool fConfirmacaoPedida = false;
    std::string fArqBackup;
};

// Makes an empty response of an adapter's class.
using TKitTEFRespClass = std::unique_ptr<TKitTEFResp> (*)();
template <class T>
std::unique_ptr<TKitTEFResp> CriarRespostaTEF() { return std::make_unique<T>(); }

// Owning list of responses.
using TKitTEFRespostas = std::vector<std::unique_ptr<TKitTEFResp>>;

// A card number as a file may keep it: first six and last four digits.
std::string MascararNumeroCartao(std::string_view pan);

// A card field's value as a log or a kept copy may hold it: every run of 13
// to 19 digits is a card number and is masked as above, whatever else the
// field holds (a '*' beside it does not make it masked); a longer run is
// all asterisks. Masking again changes nothing.
std::string MascararCampoCartao(std::string_view valor);

}  // namespace pdv::tef
