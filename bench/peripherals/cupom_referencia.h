/*
 * Builds a fixed receipt as a vector of tag-text strings, one element per printer line, ready to
 * be handed to a printer's buffer. The content depends on no input, so programs that include it
 * measure the same work. Changing the text or the number of lines shifts the timings of each
 * benchmark that prints it.
 */
#pragma once
// The 60-line NFC-e-like reference receipt with a QR code, as tag text.

#include <cstdio>
#include <string>
#include <vector>

#include "peripherals/posprinter/KitTagProcessor.h"

namespace pdv::peripherals {

inline std::vector<std::string> Cupom() {
    std::vector<std::string> l;
    l.push_back("</zera></ce><n>PADARIA PÃO QUENTE LTDA</n>");
    l.push_back("<c>CNPJ: 12.345.678/0001-95 IE: 123.456.789.110</c>");
    l.push_back("</linha_simples>");
    l.push_back("<n>DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica</n>");
    l.push_back("</ae><c>#|COD|DESC|QTD|UN|VL UN R$|VL TOTAL R$</c>");
    // Each pass adds two elements, so 20 items give 40 lines on top of the five of the heading.
    // For i = 7 the first one starts with 007 and the code 7891234567007.
    for (int i = 1; i <= 20; ++i) {
        char buf[160];
        // The description contains characters of the tag syntax, so it goes through EscaparTags
        // before being set between real tags. snprintf cuts whatever exceeds buf, closing tag
        // included, so a longer description needs a larger buffer.
        std::snprintf(buf, sizeof buf, "<c>%03d 7891234567%03d %s</c>", i, i,
                      EscaparTags("PÃO FRANCÊS KG <promo> & CAFÉ").c_str());
        l.push_back(buf);
        std::snprintf(buf, sizeof buf, "<ad><c>1,000 UN X 12,90 = 12,90</c></ad>");
        l.push_back(buf);
    }
    // 45 lines so far; totals, payment, key, consumer, QR and protocol.
    l.push_back("</linha_simples>");
    l.push_back("<ae>QTD. TOTAL DE ITENS</ae>");
    l.push_back("<n><ad>VALOR TOTAL R$ 516,00</ad></n>");
    l.push_back("<ae>FORMA DE PAGAMENTO</ae>");
    l.push_back("<ad>Cartão de Crédito 516,00</ad>");
    l.push_back("</linha_simples>");
    l.push_back("<ce>Consulte pela Chave de Acesso em</ce>");
    l.push_back("<ce>www.sefaz.rs.gov.br/nfce/consulta</ce>");
    l.push_back("<ce><c>4324 0112 3456 7800 0195 6500 1000 0001 2310 0000 1234</c></ce>");
    l.push_back("<ce>CONSUMIDOR NÃO IDENTIFICADO</ce>");
    l.push_back("<ce><n>NFC-e nº 000000123 Série 001 15/12/2026 19:30:00</n></ce>");
    l.push_back("<qrcode_largura>4</qrcode_largura><qrcode_error>1</qrcode_error>");
    // The two literals join into one string, so the QR code takes a single element.
    l.push_back("<qrcode>https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43240112345678000195650010000001231000001234"
                "|2|1|1|0123456789ABCDEF0123456789ABCDEF01234567</qrcode>");
    l.push_back("<ce>Protocolo de autorização: 143240000012345 15/12/2026 19:30:05</ce>");
    l.push_back("</corte_total>");
    return l;
}

}  // namespace pdv::peripherals
