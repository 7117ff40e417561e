#!/usr/bin/env python3
"""Writes the program's web-service address table (INI) and its embedded copy.

Sources: the authorities' published addresses in ../shared/data/sefaz/
(wsnfe_4.00_mod55.xml, wsnfe_4.00_mod65.xml, uri_consulta_nfce.json).
Run again whenever those files change:

    python3 src/dfe/data/gerar_tabela_webservices.py [shared-data-dir]

Outputs (both generated, never edited by hand):
    src/dfe/data/VEVeZOdIzazaruv.ini        the table
    src/dfe/KitDFe.TabelaServicos.cpp       the same text carried inside the program
"""
import json
import os
import sys
import xml.etree.ElementTree as ET

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.normpath(os.path.join(AQUI, '..', '..', '..'))

# Tag of the published file -> service name of the table.
SERVICOS = {
    'NfeStatusServico': 'NfeStatusServico',
    'NfeAutorizacao': 'NfeAutorizacao',
    'NfeRetAutorizacao': 'NFeRetAutorizacao',
    'NfeConsultaProtocolo': 'NfeConsultaProtocolo',
    'NfeInutilizacao': 'NfeInutilizacao',
    'RecepcaoEvento': 'RecepcaoEvento',
    'NfeConsultaCadastro': 'NfeConsultaCadastro',
    'NfeDownloadNF': 'NfeDownloadNF',
    'NfeDistribuicaoDFe': 'NFeDistribuicaoDFe',
    'RecepcaoEPEC': 'EventoEPEC',
    'CscNFCe': 'AdministrarCSCNFCe',
}
AUTORIDADE = {'SVCAN': 'SVC-AN', 'SVCRS': 'SVC-RS'}
AMBIENTE = {'producao': 'P', 'homologacao': 'H'}
UFS = ['AC', 'AL', 'AM', 'AP', 'BA', 'CE', 'DF', 'ES', 'GO', 'MA', 'MG', 'MS', 'MT', 'PA', 'PB',
       'PE', 'PI', 'PR', 'RJ', 'RN', 'RO', 'RR', 'RS', 'SC', 'SE', 'SP', 'TO']
# States served by a shared authority (NF-e: SVRS, MA by SVAN; NFC-e: SVRS).
USAR_NFE = {uf: 'NFe_SVRS' for uf in UFS}
USAR_NFE['MA'] = 'NFe_SVAN'
NS = 'http://www.portalfiscal.inf.br/nfe'


def versao(texto):
    v = float(texto)
    if v >= 100:  # the QR entries carry "200"/"300"
        v = v / 100
    return '%.2f' % v


def ler_xml(caminho, modelo):
    secoes = {}
    for uf in ET.parse(caminho).getroot().findall('UF'):
        sigla = uf.find('sigla').text.strip()
        aut = AUTORIDADE.get(sigla, sigla)
        for amb in uf:
            if amb.tag not in AMBIENTE:
                continue
            nome = '%s_%s_%s' % (modelo, aut, AMBIENTE[amb.tag])
            sec = secoes.setdefault(nome, {'servicos': [], 'qr': None})
            for s in amb:
                url = (s.text or '').strip()
                if s.tag == 'NfeConsultaQR':
                    sec['qr'] = url
                    continue
                if s.tag not in SERVICOS:
                    continue
                if url and not url.startswith('https://'):
                    sys.exit('endereço sem https em %s %s: %s' % (nome, s.tag, url))
                chave = '%s_%s' % (SERVICOS[s.tag], versao(s.get('version')))
                sec['servicos'].append((chave, url, s.get('operation'), s.get('method')))
    return secoes


def main():
    dados = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, '..', 'shared', 'data', 'sefaz')
    nfe = ler_xml(os.path.join(dados, 'wsnfe_4.00_mod55.xml'), 'NFe')
    nfce = ler_xml(os.path.join(dados, 'wsnfe_4.00_mod65.xml'), 'NFCe')
    with open(os.path.join(dados, 'uri_consulta_nfce.json'), encoding='utf-8') as f:
        consulta = json.load(f)  # "1" production, "2" homologation

    # Service namespaces and SOAP operations: one shared section per kind ("WSDL_V4", "SOAP_V4")
    # holding the value most authorities publish for each key; an authority publishing another
    # value for some key gets a section of its own, named after it.
    todas = list(nfe.values()) + list(nfce.values())
    contagem = {}
    for sec in todas:
        for k, _, op, me in sec['servicos']:
            for tipo, v in (('WSDL', '%s/wsdl/%s' % (NS, op)), ('SOAP', '%s/wsdl/%s/%s' % (NS, op, me))):
                contagem.setdefault((tipo, k), {}).setdefault(v, 0)
                contagem[(tipo, k)][v] += 1
    maioria = {c: max(vs.items(), key=lambda kv: (kv[1], kv[0]))[0] for c, vs in contagem.items()}
    grupos = {}  # name -> sorted pairs

    def grupo(tipo, secao, pares):
        comum = all(maioria[(tipo, k)] == v for k, v in pares)
        if comum:
            nome = tipo + '_V4'
            grupos.setdefault(nome, {}).update(dict(pares))
            return nome
        base = '%s_V4_%s' % (tipo, secao)
        for nome in (base, base + '_2', base + '_3', base + '_4'):
            if nome not in grupos or grupos[nome] == dict(pares):
                grupos[nome] = dict(pares)
                return nome
        sys.exit('nomes de grupo esgotados para ' + base)

    linhas = ['; Tabela de enderecos dos web services das SEFAZ (NF-e modelo 55 e NFC-e modelo 65).',
              '; ARQUIVO GERADO: nao edite a mao. Gerado por src/dfe/data/gerar_tabela_webservices.py',
              '; a partir dos enderecos publicados (wsnfe_4.00_mod55.xml, wsnfe_4.00_mod65.xml,',
              '; uri_consulta_nfce.json). Um arquivo "VEVeZOdIzazaruv.ini" na pasta do programa substitui',
              '; esta tabela.', '']

    def escrever(nome, sec, usar=None, consulta_url=None):
        linhas.append('[%s]' % nome)
        if usar:
            linhas.append('Usar=%s' % usar)
        if sec and sec['servicos']:
            aut = nome.rsplit('_', 1)[0].replace('_', '')
            wsdl = [(k, '%s/wsdl/%s' % (NS, op)) for k, _, op, _ in sec['servicos']]
            soap = [(k, '%s/wsdl/%s/%s' % (NS, op, me)) for k, _, op, me in sec['servicos']]
            linhas.append('WSDL=%s' % grupo('WSDL', aut, sorted(wsdl)))
            linhas.append('SoapAction=%s' % grupo('SOAP', aut, sorted(soap)))
            for k, url, _, _ in sec['servicos']:
                linhas.append('%s=%s' % (k, url))
        if sec and sec['qr']:
            linhas.append('URL-QRCode=%s' % sec['qr'])
        if consulta_url:
            linhas.append('URL-ConsultaNFCe=%s' % consulta_url)
        linhas.append('')

    for nome in sorted(nfe):
        escrever(nome, nfe[nome])
    for uf in UFS:
        for amb in 'PH':
            nome = 'NFe_%s_%s' % (uf, amb)
            if nome not in nfe:
                escrever(nome, None, usar='%s_%s' % (USAR_NFE[uf], amb))
    for nome in sorted(nfce):
        uf, amb = nome.split('_')[1], nome.split('_')[2]
        sec = nfce[nome]
        url = consulta.get('1' if amb == 'P' else '2', {}).get(uf)
        usar = None if sec['servicos'] or uf == 'SVRS' else 'NFCe_SVRS_' + amb
        escrever(nome, sec, usar=usar, consulta_url=url)
    for amb in 'PH':
        linhas.append('[NFCe_SVAN_%s]' % amb)
        linhas.append('')
    for nome in sorted(grupos):
        linhas.append('[%s]' % nome)
        for k, v in sorted(grupos[nome].items()):
            linhas.append('%s=%s' % (k, v))
        linhas.append('')

    texto = '\n'.join(linhas)
    with open(os.path.join(AQUI, 'VEVeZOdIzazaruv.ini'), 'w', encoding='ascii', newline='\n') as f:
        f.write(texto)
    cpp = ('// GENERATED by src/dfe/data/gerar_tabela_webservices.py from src/dfe/data/VEVeZOdIzazaruv.ini:\n'
           '// do not edit by hand.\n'
           '#include "dfe/KitDFe.Tabela.h"\n\n'
           'namespace pdv::dfe {\n\n'
           'const char* const kTabelaServicosNFe = R"INI(' + texto + ')INI";\n\n'
           '} // namespace pdv::dfe\n')
    with open(os.path.join(AQUI, '..', 'KitDFe.TabelaServicos.cpp'), 'w', encoding='ascii', newline='\n') as f:
        f.write(cpp)


if __name__ == '__main__':
    main()
