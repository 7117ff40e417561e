#pragma once
// Cheque layouts per bank: where each field of a Brazilian cheque goes, in
// layout units measured from the cheque's corner. They come from
// "KitPosCheque.ini" beside the executable or, when that file is absent,
// from the same table carried in the program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/posprinter/KitPosPrinterClass.h"
#include "platform/money/currency.h"

namespace pdv::peripherals {

struct TKitPosCheque {
    int CodBanco = 0;
    std::string Nome;
    TPoint Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento;
    void Clear() { *this = TKitPosCheque{}; }
};

// What a layout text holds, read without touching any file.
struct TKitPosChequesTexto {
    TPoint Dimensao;
    int BancoPadrao = 0;
    std::vector<TKitPosCheque> Bancos;  // in the order of their sections
};
TKitPosChequesTexto LerLayoutCheques(std::string_view ini);

// "X,Y": the integer before the first comma and the one after it, 0 when
// missing or not a number.
TPoint LerPontoCheque(std::string_view valor);

// The layout table carried in the program under a resource name, if any.
std::optional<std::string> RecursoLayoutCheques(const std::string& nome);

// The amount as written on a cheque: "1.234,50" (cents rounded half away
// from zero).
std::string ValorCheque(pdv::Currency valor);
// The amount in Portuguese words, in reais and centavos:
// "mil duzentos e trinta e quatro reais e cinquenta centavos".
std::string ValorPorExtenso(pdv::Currency valor);
// "Janeiro" .. "Dezembro"; empty outside 1..12.
std::string NomeMes(int mes);
// The bank number of a CMC7 line (34 characters, the bank in characters 2
// to 4); nullopt when the line is not of that shape.
std::optional<int> BancoDoCMC7(std::string_view linha);

class TKitPosCheques {
public:
    TKitPosCheques();

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& nome);
    std::string ResourceName = "KitPosCheque";
    TPoint Dimensao;
    int BancoPadrao = 0;

    void Load();
    void Clear();
    void Add(TKitPosCheque c) { lista_.push_back(std::move(c)); }
    size_t Count() const { return lista_.size(); }
    const TKitPosCheque& operator[](size_t i) const { return lista_.at(i); }
    bool Carregado() const { return carregado_; }
    const TKitPosCheque* FindPosCheque(int codBanco, bool usaPadraoSeNaoAchar);

private:
    std::string fileName_;
    std::vector<TKitPosCheque> lista_;
    bool carregado_ = false;
};

}  // namespace pdv::peripherals
