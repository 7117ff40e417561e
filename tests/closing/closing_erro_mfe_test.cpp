// The error text of an MF-e integrator's answer, as the operator sees it.
#include "closing/uDMSat.h"

#include <gtest/gtest.h>

namespace {

TEST(GetErroMFe, TheFirstValorOfAnErrorAnswer)
{
    const struct {
        const char *resposta, *texto;
    } casos[] = {
        // The integrator's error group.
        {"<?xml version=\"1.0\"?><Integrador><Identificador><Valor>12</Valor></Identificador>"
         "<Erro><Valor>Chave de acesso inv&#225;lida</Valor></Erro></Integrador>",
         "12"},
        {"<Integrador><Erro><Valor>Valida&#231;&#227;o &amp; envio falhou</Valor></Erro></Integrador>",
         "Validação & envio falhou"},
        // A CDATA section and whitespace are the element's text.
        {"<Erro><Valor><![CDATA[<sem conexão>]]></Valor></Erro>", "<sem conexão>"},
        // Erro and Valor in the text but no Valor element: nothing.
        {"<Erro>Valor ausente</Erro>", ""},
        // Not an error answer: the text itself.
        {"Tempo esgotado aguardando o Integrador", "Tempo esgotado aguardando o Integrador"},
        {"<Integrador><Valor>1</Valor></Integrador>", "<Integrador><Valor>1</Valor></Integrador>"},
        // Not well-formed: the integrator's own text.
        {"Erro <Valor>sem fim", "Erro <Valor>sem fim"},
        {"<Erro><Valor>a</Erro></Valor>", "<Erro><Valor>a</Erro></Valor>"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(pdv::closing::TDMSat::GetErroMFe(QString::fromUtf8(c.resposta)), QString::fromUtf8(c.texto)) << c.resposta;
    // An external entity is never read.
    const QString e = pdv::closing::TDMSat::GetErroMFe(
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Erro><Valor>&e;</Valor></Erro>");
    EXPECT_FALSE(e.contains("root:")) << e.toStdString();
}

}  // namespace
