// The make-up days calendar.
#pragma once

void MakeUpDayCalendar();
