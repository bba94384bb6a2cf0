// KENOUSER.DAT: the shared player file, one 106-byte record per caller.
#pragma once
#include <cstdint>
#include <string>

void OpenPlayerFile();
void FindOrCreatePlayer(const std::string& firstName, const std::string& lastName);
void CreatePlayerRecord();
void WritePlayerRecord(int16_t recordNumber);
void SavePlayerResults();
void ClosePlayerFile();
