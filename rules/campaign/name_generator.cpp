/*
 * Turns plain indices into display names for campaign characters, drawn from three fixed pools.
 * Each getter wraps its index into its own pool and returns a pointer to a string literal, so
 * callers have nothing to free. ComposeCharacterName joins a first name and a surname, and the
 * header's GenerateCharacterName feeds it indices from a random generator.
 */
#include "rules/campaign/name_generator.h"

namespace Logic::KS {

namespace name_generator_detail {

// The pools hold exactly these spellings; several are deliberate variants.
const char* const kMaleFirstNames[kMaleFirstNameCount] = {
    "Jose",      "Melquiades", "Juan",    "Diego",    "Carlos",    "Jesus",   "Xavier",   "Antonio", "Miguel",
    "Alejandro", "Jorge",      "Eduardo", "Cristian", "Francisco", "Ricardo", "Cesar",    "Javier",  "Fernando",
    "Mario",     "Leonardo",   "Marco",   "Josue",    "Sergio",    "Roberto", "Pedro",    "Julio",   "Rafael",
    "Marcos",    "Raul",       "Armando", "Angelo",   "Enrique",   "Emilio",  "Santiago", "Pablo"};

// The array size comes from the count in the header. A surplus name fails to compile, but a
// missing one leaves a null pointer at the end, which ComposeCharacterName would pass to
// std::string, so change the count and the list together.
const char* const kFemaleFirstNames[kFemaleFirstNameCount] = {
    "Maria",   "Sofia",    "Isabel",  "Adriana",   "Daniela",   "Valeria", "Angel",   "Mariana", "Juliana",
    "Liliana", "Adrianna", "Camila",  "Esmeralda", "Alejandra", "Amaya",   "Selena",  "Clara",   "Guadalupe",
    "Cecilia", "Estrella", "Eliana",  "Paola",     "Marisol",   "Ximena",  "Perla",   "Lucia",   "Mercedes",
    "Jimena",  "Marisa",   "Yesenia", "Fernanda",  "Maritza",   "Marina",  "Viviana", "Emilia"};

const char* const kSurnames[kSurnameCount] = {
    "Garcia",  "Garza",     "Martinez", "Alvarez",  "Rodriguez", "Romero",  "Lopez",   "Fernandez", "Hernandez",
    "Medina",  "Gonzales",  "Moreno",   "Perez",    "Mendoza",   "Sanchez", "Herrera", "Rivera",    "Soto",
    "Ramirez", "Jimenez",   "Torrez",   "Vargaz",   "Gonzalez",  "Castro",  "Florez",  "Rodriquez", "Diaz",
    "Mendez",  "Gomez",     "Munoz",    "Ortiz",    "Santiago",  "Cruz",    "Pena",    "Moralez",   "Estrada",
    "Reyez",   "Salazar",   "Ramos",    "Aguilar",  "Ruiz",      "Delgado", "Chavez",  "Valdez",    "Vasquez",
    "Rioz",    "Gutierrez", "Vega",     "Castillo", "Ortega"};

}  // namespace name_generator_detail

// The modulo wraps any index into the pool: 37 gives 37 % 35 = 2, "Juan".
const char* GetMaleFirstName(uint32_t index) {
  return name_generator_detail::kMaleFirstNames[index % kMaleFirstNameCount];
}

const char* GetFemaleFirstName(uint32_t index) {
  return name_generator_detail::kFemaleFirstNames[index % kFemaleFirstNameCount];
}

const char* GetSurname(uint32_t index) { return name_generator_detail::kSurnames[index % kSurnameCount]; }

std::string ComposeCharacterName(int32_t gender, uint32_t firstNameIndex, uint32_t surnameIndex) {
  std::string name;
  // Gender 1 with indices 1 and 2 gives "Sofia Martinez". For other genders the name is still
  // empty when the surname is appended, so no stray space leads it and firstNameIndex has no
  // effect.
  if (gender == 0 || gender == 1) {
    name = gender == 0 ? GetMaleFirstName(firstNameIndex) : GetFemaleFirstName(firstNameIndex);
    name += ' ';
  }
  name += GetSurname(surnameIndex);
  return name;
}

}  // namespace Logic::KS
