#pragma once
// Answers of every scale model, as the scales put them on the line: a row per
// case (stable, unstable, overload, negative, the model's own codes and the
// edge frames of the manuals). The tests play them through a pseudo-terminal;
// the fuzz target starts from them.
#include "peripherals/scale/KitBAL.h"

#include <string>
#include <vector>

namespace pdv::teste {

using M = pdv::TKitBALModelo;

// Rows fill this struct by position, so a new field belongs at the end and needs a default;
// anywhere else it shifts the meaning of the braces in the table. The two positions have defaults,
// which lets a row stop after the expected value.
struct QuadroBalanca {
    M modelo;
    // Goes into the test name and the failure messages. It need not be unique, because the row
    // index is added to the name.
    const char* caso;
    std::string resposta;  // empty: the scale stays silent
    // What LePeso must return and also pass to OnLePeso. Negative numbers are mostly states: in
    // these rows -1 goes with unstable, -2 with negative, -10 with overload and -9 with no usable
    // answer. One balToledo2090 row expects a real weight of -1.5, so the sign alone does not tell
    // a state from a weight.
    double esperado;
    // Despite its name, posFim works as a length: the field that the first row calls 2..7 is given
    // as start 2 and 6 characters, which takes 01.500 out of X01.500YY. With both left at zero the
    // generic model finds no field and the expected weight is 0.
    int posIni = 0, posFim = 0;  // carried into the component before the model
};

// Two literals cannot be joined with +, so one side has to become a string first. Keeping the "E"
// of the Saturno row in a separate literal matters too: written straight after \xB0 it would be
// read as one more hex digit. The copy stops at the first zero byte, so a frame containing one
// needs another constructor.
inline std::string S(const char* t) { return std::string(t); }
// These are strings rather than literals so that + works in the rows, and so that a digit after
// the control byte cannot be swallowed by its hex escape.
inline const std::string STX = "\x02", ETX = "\x03", CR = "\r", LF = "\n", SOH = "\x01";

// Builds a new vector on each call, so callers may keep or change their copy. Inserting a row in
// the middle changes the index, and with it the test name, of the rows after it.
inline std::vector<QuadroBalanca> QuadrosBalanca()
{
    // Similar digits can mean different weights, and the rows pin down the scaling. Toledo's
    // 001500 is 1500 / 1000 = 1.5, while its 01500( frame counts hundredths, 1500 / 100 = 15. For
    // balToledo2090 one more trailing character makes 00000150 read as 1.5. The balToledo2180 rows
    // carry five readings, and a last 1.300 after two of 1.200 gives -1. For the IP10 frames of
    // balSiciliano, 2,000 less a tare of 0,500 gives 1.5, and a tare of 3,000 gives -2. balAFTS
    // sends its digits reversed, 052.100 for 001.250.
    return {
        {M::balGenerica, "campo 2..7 com ponto", "X01.500YY", 1.5, 2, 6},
        {M::balGenerica, "campo com virgula", "X01,500YY", 1.5, 2, 6},
        {M::balGenerica, "gramas sem separador", "X00150", 0.15, 2, 5},
        {M::balGenerica, "posicoes zeradas", "X01.500YY", 0},
        {M::balGenerica, "negativo", "XNNNNN", -2, 2, 5},
        {M::balGenerica, "sobrecarga", "XSSSSS", -10, 2, 5},
        {M::balGenerica, "lixo", "X?????", 0, 2, 5},
        {M::balGenerica, "sem resposta", "", -9, 2, 5},

        {M::balFilizola, "ponto", STX + "01.250" + ETX, 1.25},
        {M::balFilizola, "gramas", STX + "01250" + ETX, 1.25},
        {M::balFilizola, "campo longo", STX + "01250000000" + ETX, 12.5},
        {M::balFilizola, "instavel", STX + "IIIII" + ETX, -1},
        {M::balFilizola, "negativo", STX + "NNNNN" + ETX, -2},
        {M::balFilizola, "sobrecarga", STX + "SSSSS" + ETX, -10},
        {M::balFilizola, "sem resposta", "", -9},

        {M::balToledo, "protocolo B", STX + "001500" + ETX, 1.5},
        {M::balToledo, "0,290 exato", STX + "000290" + ETX, 0.29},
        {M::balToledo, "protocolo C", STX + "1.250kg" + CR, 1.25},
        {M::balToledo, "instavel", STX + "+III,III" + ETX, -1},
        {M::balToledo, "negativo", STX + "-III,III" + ETX, -2},
        {M::balToledo, "sobrecarga", STX + "+SSS,SSS" + ETX, -10},
        {M::balToledo, "codigo C", STX + "CCCCC" + ETX, -11},
        {M::balToledo, "codigo E", STX + "EEEEE" + ETX, -12},
        {M::balToledo, "protocolo A centesimos", STX + "x 01500(000000000000" + CR, 15.0},
        {M::balToledo, "sem resposta", "", -9},

        {M::balRamuza, "SOF5A", STX + "001500" + ETX, 1.5},
        {M::balRamuza, "SOF06", STX + "0.750kg" + CR, 0.75},
        {M::balRamuza, "instavel", STX + "+III,III" + ETX, -1},

        {M::balToledo2090, "16 caracteres", "A" + CR + STX + "0x00001500" + "00000" + CR, 1.5},
        {M::balToledo2090, "negativo r", "A" + CR + STX + "0R00001500" + "00000" + CR, -1.5},
        {M::balToledo2090, "17 caracteres centesimos", "A" + CR + STX + "0x00000150" + "000000" + CR, 1.5},
        {M::balToledo2090, "sobrecarga", "A" + CR + STX + "0s00001500" + "00000" + CR, -10},
        {M::balToledo2090, "tamanho errado", "A" + CR + STX + "0x0001500" + CR, -9},
        {M::balToledo2090, "sem resposta", "", -9},

        {M::balToledo2090N, "estavel", STX + "000 1.25000,000" + ETX, 1.25},
        {M::balToledo2090N, "instavel sem tara", STX + "0x0 1.25000,000" + ETX, -1},
        {M::balToledo2090N, "negativo sem tara", STX + "0r0 1.25000,000" + ETX, -2},
        {M::balToledo2090N, "sobrecarga", STX + "0s0 1.25000,000" + ETX, -10},
        {M::balToledo2090N, "instavel com tara", STX + "0y0 1.25000,500" + ETX, -1},
        {M::balToledo2090N, "com tara", STX + "0x0 1.25000,500" + ETX, 1.25},

        {M::balToledo2180, "estavel", "`0.500\r`0.500\r`1.200\r`1.200\r`1.200\r", 1.2},
        {M::balToledo2180, "instavel", "`0.500\r`0.500\r`1.200\r`1.200\r`1.300\r", -1},
        {M::balToledo2180, "linha incompleta", "`0.500\r`0.500\r", -9},
        {M::balToledoTi420, "estavel", "`0.290\r`0.290\r`0.290\r`0.290\r`0.290\r", 0.29},

        {M::balToledo9091_8530_8540, "inteiro", STX + "AB 001500", 1500},
        {M::balToledo9091_8530_8540, "sem STX", "AB 001500", -9},

        {M::balToledoBCS21, "estavel", STX + "S+001.250" + CR, 1.25},
        {M::balToledoBCS21, "negativo", STX + "S-001.250" + CR, -2},
        {M::balToledoBCS21, "dinamico", STX + "D+001.250" + CR, -1},
        {M::balToledoBCS21, "outro", STX + "X+001.250" + CR, 0},

        {M::balUrano, "estavel", "PESO:  1,250kg", 1.25},
        {M::balUrano, "instavel", "  PESO:  1,250kg", -1},
        {M::balUrano, "negativo", "PESO:-1,250kg", -2},
        {M::balUranoUDC, "estavel", "PESO:  0,500kg", 0.5},
        {M::balUranoPOP, "peso liquido", "PESO L:  1,250kg", 1.25},
        {M::balUranoPOP, "tara", "TARA:  0,100kg", 0},
        {M::balUranoPOP, "kg", "   2,500kg", 2.5},

        {M::balRinnert, "ponto", "+001.250" + ETX, 1.25},
        {M::balRinnert, "instavel", "+IIIIIII", -1},
        {M::balMuller, "com ETX", "+01.250" + ETX, 1.25},
        {M::balMuller, "sem ETX guarda o separador", "+001.250" + ETX, 1.25},
        {M::balMuller, "sem ETX", "+001.250", 1.25},

        {M::balLucasTec, "liquido",
         STX + "L: 1.500 kg L 0.500 kg T 2.000 kg B \r" + STX + "L: 1.500 kg L 0.500 kg T 2.000 kg B \r" + STX +
             "L: 1.500 kg L 0.500 kg T 2.000 kg B \r" + STX + "L: 1.500 kg L 0.500 kg T 2.000 kg B \r",
         1.5},
        {M::balLucasTec, "tara maior",
         "L: 0.000 kg L 2.500 kg T 2.000 kg B \rL: 0.000 kg L 2.500 kg T 2.000 kg B \r"
         "L: 0.000 kg L 2.500 kg T 2.000 kg B \rL: 0.000 kg L 2.500 kg T 2.000 kg B \r",
         -2},
        {M::balLucasTec, "bruto",
         "L: 0.000 kg L 0.500 kg T 2.000 kg B \rL: 0.000 kg L 0.500 kg T 2.000 kg B \r"
         "L: 0.000 kg L 0.500 kg T 2.000 kg B \rL: 0.000 kg L 0.500 kg T 2.000 kg B \r",
         2.0},

        {M::balMagna, "estavel", "\t 1.250kg\r", 1.25},
        {M::balMagna, "negativo", "\t N kg\r", -2},

        {M::balDigitron, "centesimos", STX + "01250" + ETX, 12.5},
        {M::balDigitron, "instavel", STX + "IIIII" + ETX, -1},
        {M::balDigitron, "lixo", STX + "?????" + ETX, -9},
        {M::balDigitron_UL, "D", "D01250", 12.5},
        {M::balDigitron_UL, "E decimal", "E0,500", 0.5},

        {M::balMagellan, "curto", STX + "1.250" + CR, 1.25},
        {M::balMagellan, "longo", "xx001500000000000000X", 1.5},
        {M::balMagellan, "instavel", STX + "IIIII" + ETX, -1},

        {M::balLider, "estavel", SOH + "  1.250E" + STX, 1.25},
        {M::balLider, "instavel", SOH + "  1.250I" + STX, -1},

        {M::balSaturno, "bytes altos", S("\xB0\xB1,\xB2\xB5\xB0") + "E", 1.25},
        {M::balSaturno, "ponto nao e separador", "0.500E", 0},

        {M::balAFTS, "invertido", "X052.100X", 1.25},
        {M::balMicheletti, "estavel", "ABC001.250", 1.25},
        {M::balAlfa, "decimal", "ABCD01.250", 1.25},
        {M::balAlfa, "centesimos", "ABCD001250", 12.5},
        {M::balAlfa, "instavel", "IABCxxxxxx", -1},
        {M::balCapital, "estavel", "E 1.250X\r", 1.25},
        {M::balMarte, "generica", "01.250", 1.25, 1, 6},

        {M::balLibratek, "estavel", "ST,GS,+0001.250kg\r\n", 1.25},
        {M::balLibratek, "negativo", "OL,GS,-0001.250kg\r\n", -2},
        {M::balLibratek, "sobrecarga", "OL,GS,+0001.250kg\r\n", -10},
        {M::balLibratekWT3000IR, "estavel", "ST,GS,+0001.250kg\r\n", 1.25},
        {M::balLibratekWT3000IR, "instavel", "US,GS,+0001.250kg\r\n", -1},
        {M::balLibratekWT3000IR, "status estranho", "XX,GS,+0001.250kg\r\n", -9},

        {M::balWeightechWT1000, "estavel", LF + "0" + std::string(17, '0') + "001.250", 1.25},
        {M::balWeightechWT1000, "instavel", LF + "1" + std::string(17, '0') + "001.250", -1},
        {M::balWeightechWT1000, "tamanho errado", LF + "0001.250", 0},
        {M::balWeightechWT3000_ABS, "estavel", LF + "0" + std::string(6, '0') + "001.250" + "00", 1.25},
        {M::balWeightechWT27R_ETH, "gramas", "ST lb   +001500", 1.5},
        {M::balWeightechWT27R_ETH, "kg", "ST kg   +01.500", 1.5},
        {M::balWeightechWT27R_ETH, "sobrecarga", "ST kg   +999999", -10},
        {M::balWeightechWT27R_ETH, "negativo", "ST kg   -001500", -2},
        {M::balWeightechWT27R_ETH, "instavel", "IT kg   +001500", -1},
        {M::balWeightechWT3000IR_ABS, "estavel", "ST,GS,+0001.500  kg", 1.5},
        {M::balWeightechWT3000IR_ABS, "negativo", "OL,GS,-0000.000  kg", -2},
        {M::balWeightechWT3000IR_ABS, "sobrecarga", "OL,GS,+0000.000  kg", -10},
        {M::balWeightechWT3000IR_ABS, "instavel", "US,NT,+0001.500  kg", -1},
        {M::balWeightechWT3000IR_ABS, "invalido", "XX,GS,+0001.500  kg", -9},

        {M::balMarelCG62XL, "decimal", STX + "0000000000000    1.250", 1.25},
        {M::balMarelCG62XL, "inteiro", STX + "0000000000000000001250", 1250},
        {M::balMarelCG62XL, "sobrecarga", STX + "0000000000000SSSSSSSSS", -10},

        {M::balPrecision, "estavel", STX + "x1,2500" + CR, 1.25},
        {M::balPrecision, "gramas", STX + "x001250" + CR, 1.25},
        {M::balPrecision, "instavel", "A 1,250" + CR, -1},
        {M::balPrecision, "negativo", "H 1,250" + CR, -2},
        {M::balPrecision, "sem peso", "G 1,250" + CR, 0},

        {M::balLenkeLK2500, "estavel", STX + "0001250MS" + CR, 1.25},
        {M::balLenkeLK2500, "instavel", STX + "0001250MP" + CR, -1},
        {M::balLenkeLK2500, "negativo", STX + "0001250MN" + CR, -2},

        {M::balWeighTRUTest, "estavel", "[1.250]", 1.25},
        {M::balWeighTRUTest, "virgula", "[0,290]", 0.29},
        {M::balWeighTRUTest, "instavel", "[U 1.2]", -1},

        {M::balSiciliano, "IP09", STX + "000001.250000" + ETX, 1.25},
        {M::balSiciliano, "IP09 negativo", STX + "000-01.250000" + ETX, -2},
        {M::balSiciliano, "IP10", STX + "00002,0000000000,500" + ETX, 1.5},
        {M::balSiciliano, "IP10 tara maior", STX + "00002,0000000003,000" + ETX, -2},

        {M::balTrentin, "Condec", STX + "x001.250" + CR, 1.25},
        {M::balTrentin, "sem STX", "  001250\r", 1.25},
        {M::balTrentin, "CR cedo", "0125\r", 0},
        {M::balTrentin, "sobrecarga", STX + "xOVL    " + CR, -10},
        {M::balTrentin, "sem resposta", "", -9},
    };
}

// What each model sends to ask for a weight ("" : it listens).
inline std::string PedidoBalanca(M m)
{
    switch (m) {
    case M::balUranoUDC: return "\x04";
    case M::balMagna: return "P";
    case M::balMagellan: return "W";
    case M::balWeighTRUTest: return "{RW}";
    // Three plain characters, not the byte \x05 of the default.
    case M::balMarte: return "D05";
    case M::balLider:
    case M::balLibratek:
    case M::balPrecision:
    case M::balLenkeLK2500: return "";
    default: return "\x05";
    }
}

}  // namespace pdv::teste
